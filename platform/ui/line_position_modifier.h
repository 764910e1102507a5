#pragma once
// The hook a text container offers to place the lines of every layout made in it (fixed baselines, say).
// A container keeps its own copy, and a layout may be made on any queue, so modifiers are immutable once
// handed over and copy everything they use.
#include <memory>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/rich_text_line.h"

namespace platform::ui {

class StyledText;

class LinePositionModifier {
public:
    virtual ~LinePositionModifier() = default;
    // Moves the lines of a new layout of text in a container of containerSize; lines arrive stacked from
    // the top, one row each.
    virtual void modifyLines(std::vector<RichTextLine>& lines, const StyledText& text, Size containerSize) const = 0;
    virtual std::unique_ptr<LinePositionModifier> copy() const = 0;
};

}  // namespace platform::ui
