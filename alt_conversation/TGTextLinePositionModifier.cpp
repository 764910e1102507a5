/*
 * Sets line baselines from the font size and row number alone, and computes the matching height
 * from a row count. Both methods must use the same constants, or the text would no longer fit its
 * bubble.
 */
#include "alt_conversation/TGTextLinePositionModifier.h"

#include "platform/ui/rich_text_line.h"

namespace tandivo {

void TGTextLinePositionModifier::modifyLines(std::vector<platform::ui::RichTextLine>& lines,
                                             const platform::ui::StyledText& /*text*/,
                                             platform::ui::Size /*containerSize*/) const {
    for (platform::ui::RichTextLine& line : lines) {
        // With font size 16 and no padding, row 0 sits at 13.76 and row 1 at 35.2.
        line.position.y = paddingTop + font.size * 0.86 + static_cast<double>(line.row) * font.size * lineHeightMultiple;
    }
}

std::unique_ptr<platform::ui::LinePositionModifier> TGTextLinePositionModifier::copy() const {
    return std::make_unique<TGTextLinePositionModifier>(*this);
}

double TGTextLinePositionModifier::heightForLineCount(size_t lineCount) const {
    // Also keeps lineCount - 1 from wrapping around, as size_t is unsigned.
    if (lineCount == 0) return 0;
    // The first row takes one font size and each further row 1.34 by default: three rows at size
    // 16 give 16 + 42.88 = 58.88.
    return paddingTop + paddingBottom + font.size * 0.86 + font.size * 0.14 +
           font.size * lineHeightMultiple * static_cast<double>(lineCount - 1);
}

}  // namespace tandivo
