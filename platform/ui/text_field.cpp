/*
 * Connects the shared editing steps to the field's delegate and draws one line of text inside an
 * optional border. Without a delegate, edits are allowed and notifications go nowhere.
 */
#include "platform/ui/text_field.h"

#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {
constexpr double kPadding = 7;
}

TextField::TextField() = default;

bool TextField::shouldChangeText(TextRange range, const std::u16string& replacement) {
    auto d = delegate();
    return !d || d->shouldChangeCharacters(*this, range, replacement);
}

void TextField::textDidChange() {
    if (auto d = delegate()) d->didChange(*this);
}

void TextField::pressReturn() {
    // Keeps the field alive if the delegate drops its last owner, because the actions are sent
    // afterwards.
    auto self = shared_from_this();
    if (auto d = delegate()) d->shouldReturn(*this);
    sendActions(ControlEvent::EditingDidEndOnExit);
}

Size TextField::sizeThatFits(Size) const {
    return {TextMetric::width(shownText(), font()) + 2 * kPadding, TextMetric::lineHeight(font()) + 12};
}

void TextField::draw(Canvas& canvas) const {
    View::draw(canvas);
    const Rect box{0, 0, frame().width(), frame().height()};
    if (borderStyle_ == BorderStyle::RoundedRect) canvas.strokeRect(box, Color::lightGray(), 1, 5);
    if (borderStyle_ == BorderStyle::Line) canvas.strokeRect(box, Color::black(), 1);
    // Tests the real text, so the placeholder is drawn readable even with secure entry.
    const bool empty = textUtf16().empty();
    const TextRun run{empty ? placeholder() : shownText(), font(), empty ? Color::lightGray() : textColor()};
    const TextLayout layout = TextMetric::layout({run}, box.width() - 2 * kPadding, 1, LineBreak::TruncateTail);
    // The clip holds for the text alone; restore lifts it again.
    canvas.save();
    canvas.clip(box, cornerRadius());
    canvas.drawText(layout, {run},
                    {kPadding, (box.height() - layout.size.height) / 2, box.width() - 2 * kPadding, layout.size.height},
                    alignment());
    canvas.restore();
}

}  // namespace platform::ui
