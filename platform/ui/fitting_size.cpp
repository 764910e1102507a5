/*
 * Lays the text out in a container of maxSize and rounds its bounding size up, so 20.4 becomes 21;
 * without a layout it returns a default Size.
 */
#include "platform/ui/fitting_size.h"

#include <cmath>

#include "platform/ui/rich_text_layout.h"

namespace platform::ui {

Size fittingSize(const StyledText& text, Size maxSize) {
    const auto layout = RichTextLayout::make(TextContainer(maxSize), text);
    if (!layout) return {};
    // Rounding out must not turn 10 × 10.2 = 102.00000000000001 into 103.
    const auto roundOut = [](double value) { return std::ceil(value - 1e-9); };
    return {roundOut(layout->boundingSize().width), roundOut(layout->boundingSize().height)};
}

}  // namespace platform::ui
