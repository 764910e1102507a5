/*
 * Draws the arrow as one filled triangle spanning the whole frame, over whatever the base view has
 * painted first.
 */
#include "platform/ui/popover_arrow.h"

#include "platform/ui/canvas.h"

namespace platform::ui {

void PopoverArrow::draw(Canvas& canvas) const {
    View::draw(canvas);
    const double w = frame().width();
    const double h = frame().height();
    if (pointsUp_) canvas.fillTriangle({w / 2, 0}, {w, h}, {0, h}, color_);
    else canvas.fillTriangle({0, 0}, {w, 0}, {w / 2, h}, color_);
}

}  // namespace platform::ui
