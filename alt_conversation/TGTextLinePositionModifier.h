#pragma once
// Puts the lines of a bubble's text at fixed baselines (padding, then one row height per row, whatever
// the glyphs), so a bubble's height follows from its row count alone. Immutable once handed to a text
// container; any queue.
#include <memory>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/line_position_modifier.h"

namespace tandivo {

class TGTextLinePositionModifier : public platform::ui::LinePositionModifier {
public:
    static constexpr double kLineHeightMultiple = 1.34;

    platform::ui::Font font;
    double paddingTop = 0;
    double paddingBottom = 0;
    double lineHeightMultiple = kLineHeightMultiple;

    void modifyLines(std::vector<platform::ui::RichTextLine>& lines, const platform::ui::StyledText& text,
                     platform::ui::Size containerSize) const override;
    std::unique_ptr<platform::ui::LinePositionModifier> copy() const override;

    // The height of n rows laid out by this modifier, paddings included; 0 for no rows.
    double heightForLineCount(size_t lineCount) const;
};

}  // namespace tandivo
