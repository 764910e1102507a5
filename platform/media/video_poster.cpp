/*
 * Finds the shown size of a movie's first usable video track by walking the file's nested boxes,
 * and draws a placeholder poster of that shape. The path goes from the whole file to "moov",
 * through its "trak" boxes to each "tkhd", whose matrix and size fields give the dimensions.
 * videoPoster starts from that result, scales it down into the caller's bounds and paints a play
 * mark. The box helpers work on views into the file's bytes, so these must outlive the search.
 */
#include "platform/media/video_poster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/files.h"
#include "platform/media/media_error.h"

namespace platform::media {
namespace {

// A view of the bytes of one box's contents.
struct Span {
    // Not owned: valid only as long as the buffer it points into.
    const uint8_t* data = nullptr;
    size_t size = 0;
};

uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint64_t be64(const uint8_t* p) { return (uint64_t(be32(p)) << 32) | be32(p + 4); }
// A signed 16.16 fixed-point number.
double fixed16(const uint8_t* p) { return static_cast<int32_t>(be32(p)) / 65536.0; }

// The contents of the first child box of that type, or none; a box running past its parent ends the
// search, so damaged sizes are never trusted.
std::optional<Span> findBox(Span parent, std::string_view type) {
    size_t at = 0;
    // at never passes parent.size, so the subtraction cannot wrap; fewer than 8 bytes cannot hold
    // a size and a type.
    while (parent.size - at >= 8) {
        const uint8_t* head = parent.data + at;
        uint64_t size = be32(head);
        size_t headerSize = 8;
        // A size of 1 means that the real one follows the type as 64 bits; 0 means that the box
        // runs to the end of its parent.
        if (size == 1) {
            if (parent.size - at < 16) return std::nullopt;
            size = be64(head + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = parent.size - at;
        }
        // A size below the header's would also let the walk stand still or go backwards.
        if (size < headerSize || size > parent.size - at) return std::nullopt;
        if (std::string_view(reinterpret_cast<const char*>(head + 4), 4) == type) {
            return Span{head + headerSize, static_cast<size_t>(size) - headerSize};
        }
        at += static_cast<size_t>(size);
    }
    return std::nullopt;
}

// Every child box of that type.
template <class Visit>
void forEachBox(Span parent, std::string_view type, Visit visit) {
    while (auto found = findBox(parent, type)) {
        visit(*found);
        // The search resumes just after the box found, so siblings of other types before it are
        // skipped along with it.
        const size_t consumed = static_cast<size_t>(found->data + found->size - parent.data);
        parent = Span{parent.data + consumed, parent.size - consumed};
    }
}

// The shown size of a track header with a picture, its matrix applied; none for a track without one.
std::optional<VideoTrackInfo> videoTrackSize(Span tkhd) {
    if (tkhd.size < 4) return std::nullopt;
    const bool wide = tkhd.data[0] == 1;
    // Version 1 headers store wider times and duration, which moves the later fields by 12 bytes.
    // The matrix starts at 40 or 52, and the check below asks for its 36 bytes plus 8 for width
    // and height.
    const size_t matrixAt = (wide ? 36 : 24) + 16;
    if (tkhd.size < matrixAt + 36 + 8) return std::nullopt;
    const uint8_t* m = tkhd.data + matrixAt;
    // Only the four factors that scale and rotate are read; the offsets move the picture without
    // changing its size.
    const double a = fixed16(m), b = fixed16(m + 4), c = fixed16(m + 12), d = fixed16(m + 16);
    const double w = fixed16(m + 36), h = fixed16(m + 40);
    // Tracks without a picture, such as sound, have a zero size here.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    // For a quarter turn with a = 0, b = 1, c = -1, d = 0, a 1920 x 1080 track gives |-1080| by
    // |1920|, so it is shown as 1080 x 1920.
    const double shownW = std::abs(a * w + c * h), shownH = std::abs(b * w + d * h);
    // With both sides at least 1, the limit on the product also limits each side.
    if (!(shownW >= 1) || !(shownH >= 1) || shownW * shownH > static_cast<double>(kMaxImagePixels)) {
        return std::nullopt;
    }
    VideoTrackInfo info;
    info.width = static_cast<int>(std::lround(shownW));
    info.height = static_cast<int>(std::lround(shownH));
    return info;
}

Error unreadable(const std::filesystem::path& file, const std::string& why) {
    return mediaError(MediaErrorCode::InvalidData, "not a readable movie (" + why + "): " + file.filename().string());
}

}  // namespace

Result<VideoTrackInfo> readVideoTrack(const std::filesystem::path& file) {
    const auto bytes = readFile(file);
    if (!bytes) return {std::nullopt, mediaError(MediaErrorCode::FileUnreadable, "cannot read " + file.string())};
    if (bytes->empty()) return {std::nullopt, unreadable(file, "empty")};
    const Span whole{bytes->data(), bytes->size()};
    auto moov = findBox(whole, "moov");
    if (!moov) return {std::nullopt, unreadable(file, "no movie header")};
    std::optional<VideoTrackInfo> found;
    forEachBox(*moov, "trak", [&](Span trak) {
        // The walk cannot be stopped from here, so the tracks after the first usable one are
        // passed over.
        if (found) return;
        if (auto tkhd = findBox(trak, "tkhd")) found = videoTrackSize(*tkhd);
    });
    if (!found) return {std::nullopt, unreadable(file, "no video track")};
    return {found, std::nullopt};
}

Result<Image> videoPoster(const std::filesystem::path& file, int maxWidth, int maxHeight) {
    // The file is looked at before the bounds, so an unreadable file reports its own error even
    // when the bounds are bad as well.
    auto track = readVideoTrack(file);
    if (!track.ok()) return {std::nullopt, track.error};
    if (maxWidth < 1 || maxHeight < 1) {
        return {std::nullopt, mediaError(MediaErrorCode::InvalidArgument, "a poster needs a size of at least 1 × 1")};
    }
    // The 1.0 prevents enlarging. A 1920 x 1080 track within 640 x 640 gets a scale of 1/3 and a
    // 640 x 360 poster.
    const double scale = std::min({1.0, double(maxWidth) / track.value->width, double(maxHeight) / track.value->height});
    const int width = std::clamp(static_cast<int>(std::lround(track.value->width * scale)), 1, maxWidth);
    const int height = std::clamp(static_cast<int>(std::lround(track.value->height * scale)), 1, maxHeight);
    Image poster(width, height, Rgba{0x2B, 0x2F, 0x33, 0xFF});
    // A play mark: a triangle pointing right, a third of the shorter side high, in the middle.
    const double side = std::min(width, height) / 3.0;
    // On a 640 x 360 poster side is 120, so left is 280 and top is 120. A third of side lies left
    // of the centre, which balances the triangle by eye.
    const double left = width / 2.0 - side / 3.0, top = height / 2.0 - side / 2.0;
    for (int y = 0; y < height; ++y) {
        const double dy = std::abs(y + 0.5 - height / 2.0);
        // The right edge of this row, furthest at the middle: there, with dy = 0.5, it is 280 +
        // 59.5 * 1.7 = 381.15. At the top and bottom corners it falls back to left.
        const double reach = left + (side / 2.0 - dy) * 1.7;
        if (y + 0.5 < top || y + 0.5 > top + side) continue;
        for (int x = static_cast<int>(left); x < width && x + 0.5 <= reach; ++x) {
            poster.setPixel(x, y, Rgba{0xE8, 0xEA, 0xED, 0xFF});
        }
    }
    return {std::move(poster), std::nullopt};
}

}  // namespace platform::media
