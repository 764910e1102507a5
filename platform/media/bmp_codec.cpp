/*
 * Decodes a bitmap in two stages: the header fields are read and checked first, then the rows are
 * copied into an RGBA Image. The copy loop has no bounds checks of its own, so it depends on the
 * size, offset and row checks made before it.
 */
#include "platform/media/bmp_codec.h"

#include <cstdint>
#include <cstdlib>

#include "platform/media/media_error.h"

namespace platform::media {

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderMinSize = 40;
constexpr uint32_t kUncompressed = 0;

// Little-endian, as bitmap headers are. The caller makes sure that at + 4 bytes exist.
uint32_t le32(const Bytes& data, size_t at) {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
}

uint16_t le16(const Bytes& data, size_t at) {
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

Result<Image> invalid(const char* why) {
    return Result<Image>::failure(mediaError(MediaErrorCode::InvalidData, why));
}

}  // namespace

bool looksLikeBmp(const Bytes& data) {
    return data.size() >= 2 && data[0] == 'B' && data[1] == 'M';
}

Result<Image> decodeBmp(const Bytes& data) {
    // These 54 bytes cover each fixed header field read below, the last of which ends at byte 34.
    if (!looksLikeBmp(data) || data.size() < kFileHeaderSize + kInfoHeaderMinSize) return invalid("not a bitmap");
    const uint32_t pixelOffset = le32(data, 10);
    const uint32_t headerSize = le32(data, 14);
    if (headerSize < kInfoHeaderMinSize) {
        return Result<Image>::failure(mediaError(MediaErrorCode::Unsupported, "old bitmap header"));
    }
    // Width and height are signed 32-bit fields widened to 64 bits, so that a height of
    // -2147483648 still has an absolute value and width * height cannot overflow.
    const int64_t width = static_cast<int32_t>(le32(data, 18));
    const int64_t signedHeight = static_cast<int32_t>(le32(data, 22));
    const uint16_t bits = le16(data, 28);
    const uint32_t compression = le32(data, 30);
    if ((bits != 24 && bits != 32) || compression != kUncompressed) {
        return Result<Image>::failure(mediaError(MediaErrorCode::Unsupported, "bitmap not 24 or 32 bits uncompressed"));
    }
    const int64_t height = std::llabs(signedHeight);
    if (width <= 0 || height <= 0) return invalid("bitmap without pixels");
    if (width * height > kMaxImagePixels) return Result<Image>::failure(mediaError(MediaErrorCode::TooLarge, "bitmap too large"));
    const size_t bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes and are stored
    // in 12.
    const size_t rowSize = (static_cast<size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    // The offset is checked before it is subtracted, so the unsigned difference cannot wrap.
    // Dividing by the row size counts whole rows without a product that could overflow.
    if (pixelOffset < kFileHeaderSize + headerSize || pixelOffset > data.size() ||
        (data.size() - pixelOffset) / rowSize < static_cast<size_t>(height)) {
        return invalid("truncated bitmap");
    }
    // A positive height means the bottom row is stored first: with 3 rows, output row 0 comes from
    // stored row 2.
    const bool bottomUp = signedHeight > 0;
    Image image(static_cast<int>(width), static_cast<int>(height));
    for (int64_t y = 0; y < height; ++y) {
        const size_t source = pixelOffset + static_cast<size_t>(bottomUp ? height - 1 - y : y) * rowSize;
        uint8_t* out = image.row(static_cast<int>(y));
        // Stored pixels run blue, green, red; the output runs red, green, blue, alpha.
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t* in = data.data() + source + static_cast<size_t>(x) * bytesPerPixel;
            // Most writers leave the fourth byte of a 32-bit bitmap zero, so it is no transparency.
            out[x * 4] = in[2];
            out[x * 4 + 1] = in[1];
            out[x * 4 + 2] = in[0];
            out[x * 4 + 3] = 0xFF;
        }
    }
    return Result<Image>::success(std::move(image));
}

}  // namespace platform::media
