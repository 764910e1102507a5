#include "platform/ui/text_view.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {

TextView::TextView() = default;

bool TextView::canBecomeFirstResponder() { return editable_ && TextInput::canBecomeFirstResponder(); }

bool TextView::shouldChangeText(TextRange range, const std::u16string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeText(*this, range, replacement);
}

void TextView::textDidChange() {
    if (auto d = delegate()) d->didChange(*this);
}

void TextView::pressReturn() { insertText("\n"); }

void TextView::setTextContainerInset(EdgeInsets insets) {
    assertMainQueue("TextView::setTextContainerInset");
    containerInset_ = insets;
    setNeedsLayout();
}

void TextView::setLineFragmentPadding(double padding) {
    assertMainQueue("TextView::setLineFragmentPadding");
    lineFragmentPadding_ = padding;
    setNeedsLayout();
}

EdgeInsets TextView::textInsets() const {
    return {containerInset_.top, containerInset_.left + lineFragmentPadding_, containerInset_.bottom,
            containerInset_.right + lineFragmentPadding_};
}

TextLayout TextView::layoutIn(double width) const {
    const EdgeInsets in = textInsets();
    return TextMetric::layout(shownText(), font(), width - in.left - in.right, 0, LineBreak::WordWrap);
}

Size TextView::sizeThatFits(Size size) const {
    const EdgeInsets in = textInsets();
    const double width = size.width > 0 ? size.width : frame().width();
    return {width, std::max(layoutIn(width).size.height, TextMetric::lineHeight(font())) + in.top + in.bottom};
}

double TextView::contentHeight() const { return sizeThatFits({frame().width(), 0}).height; }

void TextView::setContentOffsetY(double offset) {
    assertMainQueue("TextView::setContentOffsetY");
    contentOffsetY_ = std::clamp(offset, 0.0, std::max(0.0, contentHeight() - frame().height()));
}

void TextView::scrollToEnd() { setContentOffsetY(contentHeight()); }

void TextView::draw(Canvas& canvas) const {
    View::draw(canvas);
    const Rect box = Rect{0, -contentOffsetY_, frame().width(), contentHeight()}.inset(textInsets());
    const bool empty = textUtf16().empty();
    const TextRun run{empty ? placeholder() : shownText(), font(), empty ? Color::lightGray() : textColor()};
    const TextLayout layout = TextMetric::layout({run}, box.width(), 0, LineBreak::WordWrap);
    canvas.save();
    canvas.clip({0, 0, frame().width(), frame().height()}, cornerRadius());
    canvas.drawText(layout, {run}, box, alignment());
    canvas.restore();
}

}  // namespace platform::ui
