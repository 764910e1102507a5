#include "platform/ui/text_view.h"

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

Size TextView::sizeThatFits(Size size) const {
    const EdgeInsets in = textInsets();
    const double width = size.width > 0 ? size.width : frame().width();
    const TextLayout layout = TextMetric::layout(shownText(), font(), width - in.left - in.right, 0, LineBreak::WordWrap);
    return {width, std::max(layout.size.height, TextMetric::lineHeight(font())) + in.top + in.bottom};
}

void TextView::draw(Canvas& canvas) const {
    View::draw(canvas);
    const Rect box = Rect{0, 0, frame().width(), frame().height()}.inset(textInsets());
    const bool empty = textUtf16().empty();
    const TextRun run{empty ? placeholder() : shownText(), font(), empty ? Color::lightGray() : textColor()};
    const TextLayout layout = TextMetric::layout({run}, box.width(), 0, LineBreak::WordWrap);
    canvas.save();
    canvas.clip({0, 0, frame().width(), frame().height()}, cornerRadius());
    canvas.drawText(layout, {run}, box, alignment());
    canvas.restore();
}

}  // namespace platform::ui
