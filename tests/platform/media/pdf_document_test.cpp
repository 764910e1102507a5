#include "platform/media/pdf_document.h"

#include <gtest/gtest.h>

#include "platform/foundation/files.h"
#include "platform/media/media_error.h"
#include "tests/platform/media/test_pictures.h"
#include "tests/support/error_code.h"

using platform::media::Image;
using platform::media::MediaErrorCode;
using platform::media::PdfDocument;
using platform::media::Rgba;
using tandivo::test::code;

namespace {

// two_pages.pdf: two 200 × 300 point pages with the same drawing, a black bar across the top (10 to 40
// points down, 20 to 180 across) and a red 20-point square in the bottom-left corner. The second page
// carries a quarter turn clockwise.
PdfDocument fixture() {
    auto document = PdfDocument::open(tandivo::test::mediaFixture("two_pages.pdf"));
    EXPECT_TRUE(document.ok()) << (document.error ? document.error->description : "");
    return std::move(*document.value);
}

bool isBlack(Rgba p) { return p.r < 40 && p.g < 40 && p.b < 40 && p.a == 255; }
bool isWhite(Rgba p) { return p == Rgba{255, 255, 255, 255}; }
bool isRed(Rgba p) { return p.r > 215 && p.g < 40 && p.b < 40 && p.a == 255; }

}  // namespace

TEST(PdfDocument, CountsPages) { EXPECT_EQ(fixture().pageCount(), 2); }

TEST(PdfDocument, PageRendersUprightWithItsMarkAtTheTop) {
    const auto rendered = fixture().renderPage(0, 400, 600, PdfDocument::Fit::ScaleToFit);
    ASSERT_TRUE(rendered.ok()) << rendered.error->description;
    const Image& page = *rendered.value;
    ASSERT_EQ(page.width(), 400);
    ASSERT_EQ(page.height(), 600);
    EXPECT_EQ(page.scale(), 1.0);
    EXPECT_TRUE(isBlack(page.pixel(200, 50)));   // the bar, 20 to 80 pixels down
    EXPECT_TRUE(isWhite(page.pixel(200, 10)));
    EXPECT_TRUE(isWhite(page.pixel(200, 550)));  // where a flipped page would have its bar
    EXPECT_TRUE(isRed(page.pixel(10, 590)));
    EXPECT_TRUE(isWhite(page.pixel(390, 590)));
}

TEST(PdfDocument, PageKeepsItsProportionsAndIsWhiteWhereItDoesNotReach) {
    const PdfDocument document = fixture();
    // Shrink-to-fit leaves a page smaller than the picture at its own size, centred: 200 × 300 at (100, 150).
    const Image centred = document.renderPage(0, 400, 600).value.value();
    EXPECT_TRUE(isWhite(centred.pixel(5, 5)));
    EXPECT_TRUE(isWhite(centred.pixel(395, 595)));
    EXPECT_TRUE(isBlack(centred.pixel(200, 175)));
    EXPECT_TRUE(isRed(centred.pixel(110, 440)));

    // A square picture: the page, scaled by 4/3, fills the height and is letterboxed across.
    const Image square = document.renderPage(0, 400, 400, PdfDocument::Fit::ScaleToFit).value.value();
    EXPECT_TRUE(isWhite(square.pixel(10, 200)));
    EXPECT_TRUE(isWhite(square.pixel(390, 200)));
    EXPECT_TRUE(isBlack(square.pixel(200, 30)));
    EXPECT_TRUE(isRed(square.pixel(75, 390)));

    // A page larger than the picture shrinks under either fit.
    EXPECT_EQ(document.renderPage(0, 100, 150).value, document.renderPage(0, 100, 150, PdfDocument::Fit::ScaleToFit).value);
}

TEST(PdfDocument, RotatedPageIsDrawnTurned) {
    // Turned a quarter clockwise, the page is 300 × 200: its top (the bar) is on the right, its
    // bottom-left corner (the red square) at the top left.
    const auto rendered = fixture().renderPage(1, 300, 200, PdfDocument::Fit::ScaleToFit);
    ASSERT_TRUE(rendered.ok()) << rendered.error->description;
    const Image& page = *rendered.value;
    EXPECT_TRUE(isBlack(page.pixel(275, 100)));
    EXPECT_TRUE(isWhite(page.pixel(25, 100)));
    EXPECT_TRUE(isRed(page.pixel(10, 10)));
}

TEST(PdfDocument, RefusesWhatItCannotRead) {
    const PdfDocument document = fixture();
    EXPECT_EQ(document.renderPage(-1, 100, 100).error->code, code(MediaErrorCode::InvalidArgument));
    EXPECT_EQ(document.renderPage(2, 100, 100).error->code, code(MediaErrorCode::InvalidArgument));
    EXPECT_EQ(document.renderPage(0, 0, 100).error->code, code(MediaErrorCode::InvalidArgument));
    EXPECT_EQ(document.renderPage(0, 10000, 5001).error->code, code(MediaErrorCode::InvalidArgument));

    EXPECT_EQ(PdfDocument::open(tandivo::test::mediaFixture("missing.pdf")).error->code,
              code(MediaErrorCode::FileUnreadable));
    EXPECT_EQ(PdfDocument::load({}).error->code, code(MediaErrorCode::InvalidData));
    EXPECT_EQ(PdfDocument::load(platform::bytesOf("%PDF-1.4\nnothing else")).error->code,
              code(MediaErrorCode::InvalidData));
    // Damaged copies of the fixture open as an error or as a document whose pages draw or answer errors.
    const platform::Bytes whole = platform::readFile(tandivo::test::mediaFixture("two_pages.pdf")).value();
    for (size_t cut = 0; cut < whole.size(); cut += 37) {
        const auto damaged = PdfDocument::load(platform::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        if (!damaged.ok()) continue;
        for (int i = 0; i < damaged.value->pageCount(); ++i) (void)damaged.value->renderPage(i, 40, 60);
    }
}
