#pragma once
// Pictures and byte surgery shared by the media tests: a patterned image whose neighbouring pixels all
// differ, and the path of the committed fixtures.
#include <filesystem>

#include "platform/foundation/string_tables.h"
#include "platform/media/image.h"

namespace tandivo::test {

// Every pixel carries its coordinates in red and green, a mix in blue and a varying alpha (opaque when
// opaque is set), so a moved, lost or blended pixel shows.
inline platform::media::Image patternedImage(int width, int height, bool opaque = false) {
    platform::media::Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           {static_cast<uint8_t>(x * 7), static_cast<uint8_t>(y * 11), static_cast<uint8_t>(x * 3 + y * 5),
                            opaque ? uint8_t{255} : static_cast<uint8_t>(40 + (x + y) % 200)});
        }
    }
    return image;
}

// Found from the source tree's resources folder: a shared compiler cache may shorten __FILE__ to a path
// relative to the build folder, which the tests do not run in.
inline std::filesystem::path mediaFixture(const char* name) {
    return platform::StringTables::resourcesFolder().parent_path() / "tests" / "platform" / "media" / "fixtures" / name;
}

}  // namespace tandivo::test
