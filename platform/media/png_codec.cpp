#include "platform/media/png_codec.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "platform/media/media_error.h"

namespace platform::media {

namespace {

// Frees what png_image_begin_read allocated, on every path (freeing twice is harmless).
class PngImageReader {
public:
    PngImageReader() {
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImageReader() { png_image_free(&image); }
    PngImageReader(const PngImageReader&) = delete;
    PngImageReader& operator=(const PngImageReader&) = delete;

    std::string message() const { return std::string("PNG: ") + image.message; }

    png_image image{};
};

}  // namespace

bool looksLikePng(const Bytes& data) {
    static constexpr std::array<uint8_t, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

Result<Image> decodePng(const Bytes& data) {
    PngImageReader reader;
    if (!png_image_begin_read_from_memory(&reader.image, data.data(), data.size())) {
        return Result<Image>::failure(mediaError(MediaErrorCode::InvalidData, reader.message()));
    }
    const png_uint_32 width = reader.image.width;
    const png_uint_32 height = reader.image.height;
    if (static_cast<int64_t>(width) * height > kMaxImagePixels) {
        return Result<Image>::failure(mediaError(
            MediaErrorCode::TooLarge, "PNG of " + std::to_string(width) + "x" + std::to_string(height) + " pixels"));
    }
    reader.image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (!png_image_finish_read(&reader.image, nullptr, pixels.data(), 0, nullptr)) {
        return Result<Image>::failure(mediaError(MediaErrorCode::InvalidData, reader.message()));
    }
    return Result<Image>::success(Image(static_cast<int>(width), static_cast<int>(height), std::move(pixels)));
}

Result<Bytes> encodePngBitmap(const Image& image, PngEffort effort) {
    png_image info{};
    info.version = PNG_IMAGE_VERSION;
    info.width = static_cast<png_uint_32>(image.width());
    info.height = static_cast<png_uint_32>(image.height());
    info.format = PNG_FORMAT_RGBA;
    // No filters and a light compression level: about four times faster, files about a quarter larger.
    if (effort == PngEffort::Fast) info.flags |= PNG_IMAGE_FLAG_FAST;
    // Written once into room for the largest possible file (asking libpng for the size first would
    // compress the picture twice); the room is left uninitialised, so only the pages written are touched.
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(info);
    auto room = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (!png_image_write_to_memory(&info, room.get(), &size, 0, image.data(), 0, nullptr)) {
        return Result<Bytes>::failure(mediaError(MediaErrorCode::EncodeFailed, std::string("PNG: ") + info.message));
    }
    return Result<Bytes>::success(Bytes(room.get(), room.get() + size));
}

}  // namespace platform::media
