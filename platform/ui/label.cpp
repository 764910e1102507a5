#include "platform/ui/label.h"

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {

Label::Label() { setUserInteractionEnabled(false); }

Label::Label(std::string text) : text_(std::move(text)) { setUserInteractionEnabled(false); }

std::string Label::text() const {
    if (attributed_) return attributed_->text();
    if (!styled_) return text_;
    std::string joined;
    for (const TextRun& run : *styled_) joined += run.text;
    return joined;
}

void Label::setText(std::string text) {
    assertMainQueue("Label::setText");
    text_ = std::move(text);
    styled_.reset();
    attributed_.reset();
    setNeedsLayout();
}

void Label::setStyledText(std::vector<TextRun> runs) {
    assertMainQueue("Label::setStyledText");
    styled_ = std::move(runs);
    attributed_.reset();
    setNeedsLayout();
}

void Label::setAttributedText(StyledText text) {
    assertMainQueue("Label::setAttributedText");
    attributed_ = std::move(text);
    styled_.reset();
    setNeedsLayout();
}

std::vector<TextRun> Label::runs() const {
    if (attributed_) return attributed_->runs(font_, textColor_);
    if (styled_) return *styled_;
    return {TextRun{text_, font_, textColor_}};
}

void Label::setFont(Font font) {
    assertMainQueue("Label::setFont");
    font_ = font;
    setNeedsLayout();
}

void Label::setTextColor(Color color) {
    assertMainQueue("Label::setTextColor");
    textColor_ = color;
}

void Label::setNumberOfLines(int lines) {
    assertMainQueue("Label::setNumberOfLines");
    numberOfLines_ = lines;
    setNeedsLayout();
}

void Label::setLineBreak(LineBreak mode) {
    assertMainQueue("Label::setLineBreak");
    lineBreak_ = mode;
    setNeedsLayout();
}

TextLayout Label::textLayout() const { return TextMetric::layout(runs(), frame().width(), numberOfLines_, lineBreak_); }

std::optional<size_t> Label::characterIndex(Point point, Size box) const {
    return TextMetric::layout(runs(), box.width, numberOfLines_, lineBreak_).characterIndexAt(point, box);
}

Size Label::sizeThatFits(Size size) const {
    return TextMetric::layout(runs(), size.width, numberOfLines_, lineBreak_).size;
}

void Label::draw(Canvas& canvas) const {
    View::draw(canvas);
    const TextLayout layout = textLayout();
    const double top = (frame().height() - layout.size.height) / 2;
    canvas.drawText(layout, runs(), {0, top, frame().width(), layout.size.height}, alignment_);
}

}  // namespace platform::ui
