/*
 * Draws a ready-made layout and maps taps back into it. Drawing and tapping share the shift from
 * layoutOrigin, so a tap finds the character seen under it. With no layout the label has zero size
 * and empty text.
 */
#include "platform/ui/rich_label.h"

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_highlight.h"

namespace platform::ui {

RichLabel::RichLabel() = default;

void RichLabel::setTextLayout(std::optional<RichTextLayout> layout) {
    assertMainQueue("RichLabel::setTextLayout");
    layout_ = std::move(layout);
}

Point RichLabel::layoutOrigin() const {
    if (!layout_ || verticalAlignment_ == TextVerticalAlignment::Top) return {0, 0};
    // A layout 60 high in a frame of 100 starts at 20 centred or 40 at the bottom. A taller layout
    // gives a negative start and sticks out at the top.
    const double spare = frame().height() - layout_->boundingSize().height;
    return {0, verticalAlignment_ == TextVerticalAlignment::Center ? spare / 2 : spare};
}

bool RichLabel::handleTap(Point point) {
    if (!layout_ || !highlightTapAction_) return false;
    const Point origin = layoutOrigin();
    const auto index = layout_->characterIndexAt({point.x - origin.x, point.y - origin.y});
    if (!index || !layout_->text().highlightAt(*index)) return false;
    // A copy: the action may give the label another layout.
    const StyledText text = layout_->text();
    highlightTapAction_(text, *index);
    return true;
}

Size RichLabel::sizeThatFits(Size) const { return layout_ ? layout_->boundingSize() : Size{}; }

std::string RichLabel::displayedText() const { return layout_ ? layout_->text().text() : ""; }

void RichLabel::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (layout_) layout_->draw(canvas, layoutOrigin());
}

}  // namespace platform::ui
