/*
 * Paints the gradient as a stack of solid rows from top to bottom, mixing the two colours
 * linearly, alpha included.
 */
#include "platform/ui/gradient_view.h"

#include <cmath>

#include "platform/ui/canvas.h"

namespace platform::ui {

GradientView::GradientView(Rect frame, Color start, Color end) : View(frame), start_(start), end_(end) {
    setUserInteractionEnabled(false);
}

void GradientView::draw(Canvas& canvas) const {
    const Size size = bounds().size;
    // One band per device pixel row: finer bands would not show, coarser ones would.
    const double step = 1.0 / canvas.scale();
    // At scale 2 a height of 10.25 makes 21 bands; zero height still makes one.
    const int bands = std::max(1, static_cast<int>(std::ceil(size.height / step)));
    for (int i = 0; i < bands; ++i) {
        // Dividing by bands - 1 lands the last row on the end colour.
        const double t = bands == 1 ? 0 : static_cast<double>(i) / (bands - 1);
        const Color color{start_.r + (end_.r - start_.r) * t, start_.g + (end_.g - start_.g) * t,
                          start_.b + (end_.b - start_.b) * t, start_.a + (end_.a - start_.a) * t};
        canvas.fillRect({0, i * step, size.width, step}, color);
    }
}

}  // namespace platform::ui
