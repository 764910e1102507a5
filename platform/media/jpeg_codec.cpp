#include "platform/media/jpeg_codec.h"

// jpeglib.h needs size_t and FILE declared first.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "platform/media/exif_orientation.h"
#include "platform/media/media_error.h"

namespace platform::media {

namespace {

// libjpeg's error manager with the jump back to the plain function that made the failing call. Plain data:
// longjmp may leave frames holding it without running anything.
struct JpegErrorManager {
    jpeg_error_mgr base;  // first, so libjpeg's pointer to it is a pointer to the whole
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool readingRows;  // set once every scan is in hand: reading ahead past the data loses nothing
};

[[noreturn]] void failJpeg(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    manager->base.format_message(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// libjpeg only warns about data that ends early and fills the rest of the picture with grey; we refuse
// it. Data missing inside a scan warns "hit marker"; the end of the file warns "EOF", which while rows are
// read is only the decoder reading ahead (a file missing just its end marker is whole). Other warnings,
// such as stray bytes between segments (common in camera files), are ignored, as other readers do.
void onJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    const auto* manager = reinterpret_cast<const JpegErrorManager*>(info->err);
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !manager->readingRows)) failJpeg(info);
}

void installErrorManager(JpegErrorManager& manager) {
    jpeg_std_error(&manager.base);
    manager.base.error_exit = failJpeg;
    manager.base.emit_message = onJpegMessage;
    manager.message[0] = '\0';
    manager.readingRows = false;
}

// Plain data for the decoding functions below.
struct JpegDecodeState {
    jpeg_decompress_struct info;
    JpegErrorManager error;
};

// Each of these returns false when libjpeg failed; the message is then in state->error.message. They hold
// nothing with a destructor, because libjpeg's longjmp lands in them.
bool readJpegHeader(JpegDecodeState* state, const uint8_t* data, size_t size) {
    state->info.err = &state->error.base;
    installErrorManager(state->error);
    if (setjmp(state->error.jump)) return false;
    jpeg_create_decompress(&state->info);
    jpeg_mem_src(&state->info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&state->info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&state->info, TRUE);
    return true;
}

bool readJpegPixels(JpegDecodeState* state, uint8_t* pixels, size_t stride) {
    if (setjmp(state->error.jump)) return false;
    state->info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&state->info);
    state->error.readingRows = true;
    while (state->info.output_scanline < state->info.output_height) {
        JSAMPROW row = pixels + static_cast<size_t>(state->info.output_scanline) * stride;
        jpeg_read_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_decompress(&state->info);
    return true;
}

struct JpegEncodeState {
    jpeg_compress_struct info;
    JpegErrorManager error;
    unsigned char* output;  // malloc'd by libjpeg, freed by the owner of the state
    unsigned long outputSize;
};

bool writeJpeg(JpegEncodeState* state, const uint8_t* rgb, int width, int height, int quality) {
    state->info.err = &state->error.base;
    installErrorManager(state->error);
    if (setjmp(state->error.jump)) return false;
    jpeg_create_compress(&state->info);
    jpeg_mem_dest(&state->info, &state->output, &state->outputSize);
    state->info.image_width = static_cast<JDIMENSION>(width);
    state->info.image_height = static_cast<JDIMENSION>(height);
    state->info.input_components = 3;
    state->info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&state->info);
    jpeg_set_quality(&state->info, quality, TRUE);
    jpeg_start_compress(&state->info, TRUE);
    const size_t stride = static_cast<size_t>(width) * 3;
    while (state->info.next_scanline < state->info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb) + static_cast<size_t>(state->info.next_scanline) * stride;
        jpeg_write_scanlines(&state->info, &row, 1);
    }
    jpeg_finish_compress(&state->info);
    return true;
}

// Own the plain states from outside the frames that longjmp crosses.
struct JpegDecoder {
    JpegDecodeState state{};
    JpegDecoder() = default;
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;
    ~JpegDecoder() { jpeg_destroy_decompress(&state.info); }

    Error failure() const { return mediaError(MediaErrorCode::InvalidData, std::string("JPEG: ") + state.error.message); }

    Orientation orientation() const {
        for (jpeg_saved_marker_ptr marker = state.info.marker_list; marker != nullptr; marker = marker->next) {
            if (marker->marker != JPEG_APP0 + 1) continue;
            if (const auto value = exifOrientation(marker->data, marker->data_length)) return orientationFromExif(*value);
        }
        return Orientation::Up;
    }
};

struct JpegEncoder {
    JpegEncodeState state{};
    JpegEncoder() = default;
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    ~JpegEncoder() {
        jpeg_destroy_compress(&state.info);
        std::free(state.output);
    }
};

}  // namespace

bool looksLikeJpeg(const Bytes& data) { return data.size() >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF; }

Result<Image> decodeJpeg(const Bytes& data) {
    JpegDecoder decoder;
    if (!readJpegHeader(&decoder.state, data.data(), data.size())) return Result<Image>::failure(decoder.failure());
    const jpeg_decompress_struct& info = decoder.state.info;
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        return Result<Image>::failure(mediaError(MediaErrorCode::Unsupported, "JPEG: CMYK pictures are not read"));
    }
    const int64_t pixelCount = static_cast<int64_t>(info.image_width) * info.image_height;
    if (pixelCount > kMaxImagePixels) {
        return Result<Image>::failure(mediaError(MediaErrorCode::TooLarge,
                                                 "JPEG of " + std::to_string(info.image_width) + "x" +
                                                     std::to_string(info.image_height) + " pixels"));
    }
    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    // The saved segments are freed when decoding finishes.
    const Orientation orientation = decoder.orientation();
    std::vector<uint8_t> pixels(static_cast<size_t>(pixelCount) * 4);
    if (!readJpegPixels(&decoder.state, pixels.data(), static_cast<size_t>(width) * 4)) {
        return Result<Image>::failure(decoder.failure());
    }
    Image image(width, height, std::move(pixels));
    image.setOrientation(orientation);
    return Result<Image>::success(std::move(image));
}

Result<Bytes> encodeJpegBitmap(const Image& image, double quality) {
    const size_t count = static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
    std::vector<uint8_t> rgb(count * 3);
    const uint8_t* rgba = image.data();
    for (size_t i = 0; i < count; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        for (size_t c = 0; c < 3; ++c) rgb[i * 3 + c] = static_cast<uint8_t>((rgba[i * 4 + c] * alpha + 127) / 255);
    }
    const int libjpegQuality = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    JpegEncoder encoder;
    if (!writeJpeg(&encoder.state, rgb.data(), image.width(), image.height(), libjpegQuality)) {
        return Result<Bytes>::failure(
            mediaError(MediaErrorCode::EncodeFailed, std::string("JPEG: ") + encoder.state.error.message));
    }
    return Result<Bytes>::success(Bytes(encoder.state.output, encoder.state.output + encoder.state.outputSize));
}

}  // namespace platform::media
