#pragma once
// Windows bitmap files made by tests: uncompressed rows of one colour per pixel from a function, with the
// header fields a test may want wrong.
#include <cstdint>
#include <functional>
#include <string>

namespace tandivo::test {

struct BmpSpec {
    int width = 2;
    int height = 2;
    int bitsPerPixel = 24;
    uint32_t compression = 0;
    bool topDown = false;
};

// The file's bytes; pixel(x, y) gives red, green and blue, y counted from the top.
std::string makeBmp(const BmpSpec& spec, const std::function<uint32_t(int x, int y)>& pixel);

}  // namespace tandivo::test
