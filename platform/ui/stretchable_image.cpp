/*
 * Draws an image as a grid of three by three slices: the corners keep their size while there is
 * room, the edges stretch along one axis and the middle along both. The constructor fits the caps
 * to the image. draw then cuts the image and the target with the same function, so that slice and
 * place match by row and column.
 */
#include "platform/ui/stretchable_image.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/ui/canvas.h"

namespace platform::ui {

namespace {

// The edges of the three slices along one side from start over length: the first cap, the stretched
// middle and the second cap, both caps shrunk together when they do not fit.
using Cuts = std::array<double, 4>;

Cuts cuts(double start, double length, double firstCap, double secondCap) {
    const double caps = firstCap + secondCap;
    // Caps of 10 and 30 over a length of 20 are halved to 5 and 15; the two inner cuts then meet
    // and the middle is empty.
    const double shrink = caps > length && caps > 0 ? length / caps : 1;
    return {start, start + firstCap * shrink, start + length - secondCap * shrink, start + length};
}

}  // namespace

StretchableImage::StretchableImage(media::Image image, EdgeInsets capInsets) : image_(std::move(image)) {
    const double width = image_.pointWidth();
    const double height = image_.pointHeight();
    // The left and top caps are fitted first and the opposite ones get what remains: on an image
    // 20 wide, caps of 15 and 15 become 15 and 5. This keeps the caps from overlapping in the
    // source.
    capInsets_.left = std::clamp(capInsets.left, 0.0, width);
    capInsets_.right = std::clamp(capInsets.right, 0.0, width - capInsets_.left);
    capInsets_.top = std::clamp(capInsets.top, 0.0, height);
    capInsets_.bottom = std::clamp(capInsets.bottom, 0.0, height - capInsets_.top);
}

StretchableImage StretchableImage::withCaps(media::Image image, int leftCap, int topCap) {
    // Read before the image is moved into the result. A cap above 0 leaves one point to stretch:
    // width 21 with a left cap of 10 gives a right cap of 10. A cap of 0 leaves that whole axis to
    // stretch.
    const double width = image.pointWidth();
    const double height = image.pointHeight();
    const EdgeInsets caps{static_cast<double>(topCap), static_cast<double>(leftCap),
                          topCap > 0 ? height - topCap - 1 : 0, leftCap > 0 ? width - leftCap - 1 : 0};
    return StretchableImage(std::move(image), caps);
}

void StretchableImage::draw(Canvas& canvas, Rect rect) const {
    if (image_.empty() || rect.isEmpty()) return;
    const media::Image upright = image_.upright();
    const double scale = upright.scale();
    const Cuts source[2] = {cuts(0, upright.pointWidth(), capInsets_.left, capInsets_.right),
                            cuts(0, upright.pointHeight(), capInsets_.top, capInsets_.bottom)};
    Cuts target[2] = {cuts(rect.minX(), rect.width(), capInsets_.left, capInsets_.right),
                      cuts(rect.minY(), rect.height(), capInsets_.top, capInsets_.bottom)};
    // Slices meeting inside a pixel would each cover it partly and leave a see-through seam.
    for (Cuts& side : target) {
        // Only the two inner cuts are rounded; the outer edges stay where rect puts them. At scale
        // 2 a cut at 10.3 moves to 10.5.
        for (size_t i = 1; i < 3; ++i) side[i] = std::round(side[i] * canvas.scale()) / canvas.scale();
    }
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            // Cropping works in pixels, so a cut at 10 points is 20 at scale 2. Neighbouring
            // slices round the same cut and so share an edge, with no pixel taken twice or left
            // out.
            const int x0 = static_cast<int>(std::lround(source[0][column] * scale));
            const int x1 = static_cast<int>(std::lround(source[0][column + 1] * scale));
            const int y0 = static_cast<int>(std::lround(source[1][row] * scale));
            const int y1 = static_cast<int>(std::lround(source[1][row + 1] * scale));
            const Rect place{target[0][column], target[1][row], target[0][column + 1] - target[0][column],
                             target[1][row + 1] - target[1][row]};
            // Drops slices with no source pixels or no room; without caps only the middle one is
            // drawn.
            if (x1 <= x0 || y1 <= y0 || place.isEmpty()) continue;
            const auto slice = upright.cropped({x0, y0, x1 - x0, y1 - y0});
            if (slice.value) canvas.drawImage(*slice.value, place);
        }
    }
}

media::Image StretchableImage::rendered(Size size, double scale) const {
    Canvas canvas(size, scale);
    draw(canvas, {{0, 0}, size});
    return canvas.image();
}

}  // namespace platform::ui
