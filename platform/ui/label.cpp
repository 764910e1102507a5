/*
 * Holds text in up to three forms and resolves them in one order: attributed, then styled, then
 * plain. Measuring and drawing go through runs(), which turns the winning form into styled pieces.
 * textLayout() and draw() use shownRuns(), which may shrink them to the current frame, while
 * sizeThatFits() and characterIndex() work at full size in the box they are given.
 */
#include "platform/ui/label.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {

constexpr double kShrinkStep = 0.5;
constexpr double kTolerance = 1e-9;

}  // namespace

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
    // The plain text stays stored but is hidden behind the runs; text() joins the runs instead.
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

// Colour changes no measurement, so unlike the font setter this asks for no layout.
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

void Label::setMinimumScaleFactor(double factor) {
    assertMainQueue("Label::setMinimumScaleFactor");
    // The lower bound keeps font sizes above zero while shrinking and gives the loop in
    // shownRuns() a scale to stop at.
    minimumScaleFactor_ = std::clamp(factor, 0.1, 1.0);
    setNeedsLayout();
}

std::vector<TextRun> Label::shownRuns() const {
    const std::vector<TextRun> full = runs();
    if (minimumScaleFactor_ >= 1 || full.empty()) return full;
    double largest = 0;
    for (const TextRun& run : full) largest = std::max(largest, run.font.size);
    // Guards the division by largest below.
    if (largest <= 0) return full;
    // Half a point at a time from the largest font, the others following in proportion.
    for (double size = largest;; size -= kShrinkStep) {
        // The last try lands exactly on the minimum: with a 17 point font and a factor of 0.9 the
        // sizes are 17, 16.5, 16, 15.5 and then 15.3, since 15 / 17 is below 0.9. That last one is
        // returned whether it fits or not, which also ends the loop.
        const double scale = std::max(size / largest, minimumScaleFactor_);
        std::vector<TextRun> scaled = full;
        for (TextRun& run : scaled) run.font = run.font.withSize(run.font.size * scale);
        const TextLayout layout = TextMetric::layout(scaled, frame().width(), numberOfLines_, lineBreak_);
        // A single line is judged by truncation alone, even if it is taller than the frame. The
        // tolerance keeps rounding errors from forcing a needless smaller step.
        const bool fitsHeight = numberOfLines_ == 1 || layout.size.height <= frame().height() + kTolerance;
        if ((!layout.truncated && fitsHeight) || scale <= minimumScaleFactor_) return scaled;
    }
}

TextLayout Label::textLayout() const {
    return TextMetric::layout(shownRuns(), frame().width(), numberOfLines_, lineBreak_);
}

std::optional<size_t> Label::characterIndex(Point point, Size box) const {
    return TextMetric::layout(runs(), box.width, numberOfLines_, lineBreak_).characterIndexAt(point, box);
}

Size Label::sizeThatFits(Size size) const {
    return TextMetric::layout(runs(), size.width, numberOfLines_, lineBreak_).size;
}

void Label::draw(Canvas& canvas) const {
    View::draw(canvas);
    const std::vector<TextRun> shown = shownRuns();
    const TextLayout layout = TextMetric::layout(shown, frame().width(), numberOfLines_, lineBreak_);
    // A 20 point layout in a 40 point frame starts at 10; a layout taller than the frame gets a
    // negative top and sticks out equally above and below.
    const double top = (frame().height() - layout.size.height) / 2;
    canvas.drawText(layout, shown, {0, top, frame().width(), layout.size.height}, alignment_);
}

}  // namespace platform::ui
