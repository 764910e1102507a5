#pragma once
// Movie files made by tests: a file-type box, a three-second movie header, one video track header with
// its size and a preferred transform turning it by 0, 90, 180 or 270 degrees, and a few bytes of media
// data. Enough for what reads movie headers; no frame is encoded.
#include <string>

namespace tandivo::test {

std::string makeMovie(int width, int height, int rotationDegrees = 0);

}  // namespace tandivo::test
