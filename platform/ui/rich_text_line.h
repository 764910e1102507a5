#pragma once
// One line of a RichTextLayout: the glyphs TextMetric placed, the row it belongs to and where it sits in
// the container (the left end of its baseline), which a line-position modifier may move. Plain value.
#include <cstddef>

#include "platform/ui/geometry.h"
#include "platform/ui/text_layout.h"

namespace platform::ui {

struct RichTextLine {
    // Where the rasteriser puts the baseline within a line of TextMetric::kLineHeightEm, near enough: the
    // rest of the line's height is below it.
    static constexpr double kAscentEm = 0.95;

    TextLine line;
    size_t row = 0;
    Point position;  // x of the line's left end, y of its baseline

    double ascent() const { return kAscentEm * line.fontSize; }
    double top() const { return position.y - ascent(); }
    double bottom() const { return top() + line.height; }
    Rect bounds() const { return {position.x, top(), line.width, line.height}; }
};

}  // namespace platform::ui
