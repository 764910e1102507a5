/*
 * Builds the media record from a picture, a movie or a document file. Each path prepares the
 * file's bytes and a PNG thumbnail first and reaches the shared store step only when both exist,
 * so a failure on the way leaves the earlier medium in place. A picked document is sorted by its
 * extension: a PDF keeps its bytes, while an image file is decoded and continues as a picture.
 * Separate flags for data and caption are raised by changes and never lowered here.
 */
#include "messaging_ui/MediaPickerSelection.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/ImageResize.h"
#include "messaging_ui/MyTD_Document.h"
#include "messaging_ui/MyTD_Video.h"
#include "platform/foundation/files.h"
#include "platform/media/bmp_codec.h"
#include "platform/ui/picked_document.h"

namespace tandivo {

namespace {

using platform::media::Image;

// The stand-in thumbnail of a movie whose poster frame cannot be had: dark, in the poster's proportions.
constexpr platform::media::Rgba kPlaceholderColour{0x30, 0x30, 0x30, 0xFF};
constexpr int kPlaceholderWidth = MyTD_Video::kThumbnailMaxWidth;
constexpr int kPlaceholderHeight = MyTD_Video::kThumbnailMaxHeight;

// Only the last extension counts, in either case: "Report.PDF" is a PDF, while "a.pdf.zip" and a
// name without an extension are OTHER.
std::string documentKind(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold in a non-ASCII name.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".pdf") return "PDF";
    if (ext == ".jpeg" || ext == ".jpg" || ext == ".png" || ext == ".bmp") return "IMAGE";
    return "OTHER";
}

// The decoder is chosen by the bytes, not the name, so a bitmap named .png still goes to the BMP
// decoder.
std::optional<Image> decodeDocumentImage(const platform::Bytes& bytes) {
    auto decoded = platform::media::looksLikeBmp(bytes) ? platform::media::decodeBmp(bytes) : Image::decode(bytes);
    return std::move(decoded.value);
}

}  // namespace

MediaPickerSelection::MediaPickerSelection(MyTD_Media record, bool modify, int64_t maxDocumentBytes)
    : record_(std::move(record)), modify_(modify), maxDocumentBytes_(maxDocumentBytes) {}

// Small pictures are scaled up as well: 100 × 50 has ratio 2 and gives 400 × 200. A square takes
// the last return and gives 400 × 400.
MediaPickerSelection::Size MediaPickerSelection::thumbnailSize(double width, double height) {
    const float side = static_cast<float>(kThumbnailLongSide);
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    if (width > height) return {side, side / ratio};
    return {ratio * side, side};
}

bool MediaPickerSelection::saveImage(const Image& image) {
    auto data = image.encodePng();
    if (!data.ok()) return false;
    return storeThumbnailed(image, "IMAGE", std::move(*data.value));
}

bool MediaPickerSelection::saveVideo(const MyTD_Video& video) {
    const auto& bytes = video.getData();
    if (!bytes) return false;
    const auto poster = video.getVideoThumbnail(video.url);
    return storeThumbnailed(poster ? *poster : Image(kPlaceholderWidth, kPlaceholderHeight, kPlaceholderColour), "VIDEO",
                            *bytes);
}

bool MediaPickerSelection::saveDocument(platform::Bytes bytes, const std::string& type, const std::string& fileName) {
    MyTD_Document document(type);
    document.setFromData(std::move(bytes));
    const auto firstPage = document.getThumbnail();
    if (!firstPage) return false;
    auto thumbnail = firstPage->encodePng();
    if (!thumbnail.ok()) return false;
    // The holder needed the bytes to draw the first page; they are moved out of it only now that
    // the thumbnail exists.
    store(type, std::move(*document.data), std::move(*thumbnail.value));
    // Replaces any earlier caption without raising captionChanged_; store has already marked the
    // record as changed.
    record_.caption = fileName;
    return true;
}

bool MediaPickerSelection::pickDocument(const platform::ui::PickedDocument& document) {
    const std::string kind = documentKind(document.originalName);
    if (kind == "OTHER") return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(document.path, error);
    // The error is tested first because file_size returns the largest possible value on failure. A
    // file of exactly the cap is accepted.
    if (error || size > static_cast<uint64_t>(maxDocumentBytes_)) return false;
    auto bytes = platform::readFile(document.path);
    if (!bytes || bytes->empty()) return false;
    if (kind == "PDF") return saveDocument(std::move(*bytes), kind, document.originalName);
    const auto image = decodeDocumentImage(*bytes);
    return image && saveImage(*image);
}

void MediaPickerSelection::setCaption(const std::optional<std::string>& caption) {
    // Saving the same text again is no change, but an empty text on a record that has no caption
    // is one.
    if (!caption || caption == record_.caption) return;
    record_.caption = caption;
    captionChanged_ = true;
}

bool MediaPickerSelection::storeThumbnailed(const Image& source, const std::string& type, platform::Bytes data) {
    const auto size = thumbnailSize(source.pointWidth(), source.pointHeight());
    const auto scaled =
        ImageResize::resizedImage(source, size.width, size.height, platform::media::Interpolation::High);
    if (!scaled) return false;
    auto thumbnail = scaled->encodePng();
    if (!thumbnail.ok()) return false;
    store(type, std::move(data), std::move(*thumbnail.value));
    return true;
}

void MediaPickerSelection::store(const std::string& type, platform::Bytes data, platform::Bytes thumbnail) {
    record_.media_type = type;
    record_.setNewData(std::move(data));
    record_.setNewThumbnail(std::move(thumbnail));
    // Addresses left in the record would belong to the file just replaced, so both are emptied
    // with it.
    record_.data_url = "";
    record_.thumbnail_url = "";
    dataChanged_ = true;
}

}  // namespace tandivo
