/*
 * Turns PDF bytes into page pictures through poppler. Opening a path reads the file and hands the
 * bytes to load, which checks them and builds the private Document that keeps bytes and parsed
 * document together. Drawing a page derives a scale from its crop box, lets poppler paint just the
 * scaled size, and copies those pixels into the middle of a white picture. Failures come back as a
 * Result with a media code, and exceptions thrown while drawing are turned into one too.
 */
#include "platform/media/pdf_document.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>

#include "platform/foundation/files.h"
#include "platform/media/media_error.h"

namespace platform::media {

namespace {

constexpr double kPointsPerInch = 72.0;

// Damaged files make poppler print every complaint to stderr; the caller gets one error instead.
void silencePopplerOnce() {
    // The error function belongs to the whole process, so it is set once even when several threads
    // load documents at the same time.
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

template <class T>
Result<T> failure(MediaErrorCode code, std::string description) {
    return Result<T>::failure(mediaError(code, "PDF: " + std::move(description)));
}

// Poppler's ARGB32 rows hold one native-endian 0xAARRGGBB word per pixel.
Rgba argbPixel(const char* at) {
    uint32_t word = 0;
    // Copied rather than read through a cast pointer, which would break the alignment and aliasing
    // rules. A word of 0xFF336699 gives red 0x33, green 0x66 and blue 0x99; its alpha is replaced
    // by 255.
    std::memcpy(&word, at, sizeof word);
    return Rgba{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word), 255};
}

}  // namespace

// Poppler reads the bytes in place, so they live as long as the document.
struct PdfDocument::Document {
    Bytes data;
    // Declared after the bytes so that it is destroyed before them, while what it reads still
    // exists.
    std::unique_ptr<poppler::document> pdf;
};

PdfDocument::PdfDocument(std::unique_ptr<Document> document) : document_(std::move(document)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Document to
// delete it. A moved-from object holds no document, so its pages must not be asked for.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

Result<PdfDocument> PdfDocument::open(const std::filesystem::path& file) {
    std::optional<Bytes> data = readFile(file);
    if (!data) return failure<PdfDocument>(MediaErrorCode::FileUnreadable, "cannot read " + file.string());
    return load(std::move(*data));
}

Result<PdfDocument> PdfDocument::load(Bytes data) {
    // Poppler takes the length as an int, hence the upper limit.
    if (data.empty() || data.size() > INT_MAX) return failure<PdfDocument>(MediaErrorCode::InvalidData, "no document data");
    silencePopplerOnce();
    auto document = std::make_unique<Document>();
    // The bytes reach their final place before poppler is given their address. As the Document is
    // on the heap, moving the PdfDocument later leaves them where they are.
    document->data = std::move(data);
    document->pdf.reset(poppler::document::load_from_raw_data(reinterpret_cast<const char*>(document->data.data()),
                                                              static_cast<int>(document->data.size())));
    if (!document->pdf) return failure<PdfDocument>(MediaErrorCode::InvalidData, "not a readable document");
    if (document->pdf->is_locked()) return failure<PdfDocument>(MediaErrorCode::Unsupported, "password protected");
    return Result<PdfDocument>::success(PdfDocument(std::move(document)));
}

int PdfDocument::pageCount() const { return document_->pdf->pages(); }

Result<Image> PdfDocument::renderPage(int index, int width, int height, Fit fit) const {
    if (index < 0 || index >= pageCount()) {
        return failure<Image>(MediaErrorCode::InvalidArgument, "no page " + std::to_string(index));
    }
    // Widened before multiplying, since two valid int sides can overflow an int: 100000 x 100000
    // is ten thousand million.
    if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxImagePixels) {
        return failure<Image>(MediaErrorCode::InvalidArgument,
                              "picture size " + std::to_string(width) + "x" + std::to_string(height));
    }
    const std::unique_ptr<poppler::page> page(document_->pdf->create_page(index));
    if (!page) return failure<Image>(MediaErrorCode::InvalidData, "page " + std::to_string(index) + " unreadable");

    const poppler::rectf box = page->page_rect(poppler::crop_box);
    // A quarter turn swaps the sides: a 612 x 792 box on a landscape page is drawn as 792 x 612.
    const bool turned = page->orientation() == poppler::page::landscape || page->orientation() == poppler::page::seascape;
    const double pageWidth = turned ? box.height() : box.width();
    const double pageHeight = turned ? box.width() : box.height();
    // Written as a negated test so that a NaN side is refused too, before the divisions below.
    if (!(pageWidth > 0 && pageHeight > 0)) return failure<Image>(MediaErrorCode::InvalidData, "page without size");
    // The tighter side decides. A 612 x 792 page in a 306 x 792 picture gets min(0.5, 1.0) = 0.5,
    // so it is drawn 306 x 396 with 198 white rows above it.
    double scale = std::min(width / pageWidth, height / pageHeight);
    if (fit == Fit::ShrinkToFit) scale = std::min(scale, 1.0);
    // A very narrow page could round to 0 pixels, so each drawn side is kept at 1 or more.
    const int drawnWidth = std::clamp(static_cast<int>(std::lround(pageWidth * scale)), 1, width);
    const int drawnHeight = std::clamp(static_cast<int>(std::lround(pageHeight * scale)), 1, height);

    poppler::image rendered;
    try {
        poppler::page_renderer renderer;
        renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing |
                                  poppler::page_renderer::text_hinting);
        renderer.set_paper_color(0xFFFFFFFF);
        renderer.set_image_format(poppler::image::format_argb32);
        // One point is one pixel at 72 dots per inch, so a scale of 0.5 draws at 36.
        rendered = renderer.render_page(page.get(), kPointsPerInch * scale, kPointsPerInch * scale, 0, 0, drawnWidth,
                                        drawnHeight);
    } catch (const std::exception& e) {
        return failure<Image>(MediaErrorCode::InvalidData, std::string("page could not be drawn: ") + e.what());
    }
    if (!rendered.is_valid() || rendered.format() != poppler::image::format_argb32) {
        return failure<Image>(MediaErrorCode::InvalidData, "page " + std::to_string(index) + " could not be drawn");
    }

    Image picture(width, height, Rgba{255, 255, 255, 255});
    const int left = (width - drawnWidth) / 2;
    const int top = (height - drawnHeight) / 2;
    // The loops stay inside both the drawn area and the image poppler returned; whatever a smaller
    // image leaves out stays white.
    const int rows = std::min(drawnHeight, rendered.height());
    const int columns = std::min(drawnWidth, rendered.width());
    for (int y = 0; y < rows; ++y) {
        // Rows are stepped by their stored length, which may include padding after the last pixel.
        const char* from = rendered.const_data() + static_cast<size_t>(y) * static_cast<size_t>(rendered.bytes_per_row());
        for (int x = 0; x < columns; ++x) picture.setPixel(left + x, top + y, argbPixel(from + static_cast<size_t>(x) * 4));
    }
    return Result<Image>::success(std::move(picture));
}

}  // namespace platform::media
