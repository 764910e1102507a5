/*
 * Builds the file in one string, a 14-byte file header, a 40-byte info header, then the padded
 * pixel rows, with each number written low byte first whatever the host's byte order.
 */
#include "tests/support/bmp_maker.h"

namespace tandivo::test {

namespace {

void put32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

void put16(std::string& out, uint16_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

std::string makeBmp(const BmpSpec& spec, const std::function<uint32_t(int x, int y)>& pixel) {
    const int bytesPerPixel = spec.bitsPerPixel / 8;
    // Rows are stored in multiples of 4 bytes: width 2 at 24 bits needs 6 and takes 8.
    const int rowSize = (spec.width * bytesPerPixel + 3) / 4 * 4;
    const uint32_t pixelOffset = 14 + 40;
    std::string out = "BM";
    put32(out, pixelOffset + static_cast<uint32_t>(rowSize * spec.height));
    put32(out, 0);
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, static_cast<uint32_t>(spec.width));
    // A negative height tells the reader that the top row comes first.
    put32(out, static_cast<uint32_t>(spec.topDown ? -spec.height : spec.height));
    put16(out, 1);
    put16(out, static_cast<uint16_t>(spec.bitsPerPixel));
    put32(out, spec.compression);
    for (int i = 0; i < 5; ++i) put32(out, 0);
    for (int row = 0; row < spec.height; ++row) {
        // Bottom-up files start with the last row: at height 2, row 0 holds y = 1.
        const int y = spec.topDown ? row : spec.height - 1 - row;
        std::string line;
        for (int x = 0; x < spec.width; ++x) {
            const uint32_t rgb = pixel(x, y);
            line.push_back(static_cast<char>(rgb & 0xFF));
            line.push_back(static_cast<char>(rgb >> 8 & 0xFF));
            line.push_back(static_cast<char>(rgb >> 16 & 0xFF));
            if (bytesPerPixel == 4) line.push_back(0);
        }
        // Also cuts a longer line, so the pixel data keeps the size the header states.
        line.resize(static_cast<size_t>(rowSize), '\0');
        out += line;
    }
    return out;
}

}  // namespace tandivo::test
