/*
 * Draws a search field with an optional cancel button at its right, and passes editing, return and
 * cancel on to the delegate. fieldWidth and layoutSubviews both size the button with sizeThatFits,
 * so the drawn field ends one margin before it.
 */
#include "platform/ui/search_bar.h"

#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {
constexpr double kMargin = 8;
}  // namespace

SearchBar::SearchBar() { setBackgroundColor(Color::rgb(0xC9C9CE)); }

void SearchBar::setShowsCancelButton(bool shows) {
    assertMainQueue("SearchBar::setShowsCancelButton");
    if (shows == showsCancelButton()) return;
    if (!shows) {
        cancelButton_->removeFromSuperview();
        cancelButton_.reset();
        return;
    }
    cancelButton_ = std::make_shared<Button>(systemText(SystemText::Cancel));
    cancelButton_->setIdentifier("searchCancel");
    // The bar owns the button and the button its action, so a strong pointer here would keep the
    // bar alive through itself. The bar must already be held by a shared_ptr, or the weak pointer
    // is empty and a click does nothing.
    std::weak_ptr<View> weak = weak_from_this();
    cancelButton_->addAction(ControlEvent::TouchUpInside, [weak] {
        auto self = std::static_pointer_cast<SearchBar>(weak.lock());
        if (!self) return;
        if (auto d = self->delegate()) d->cancelButtonClicked(*self);
    });
    addSubview(cancelButton_);
    setNeedsLayout();
}

bool SearchBar::shouldChangeText(TextRange range, const std::u16string& replacement) {
    auto d = delegate();
    // Without a delegate each change is allowed.
    return !d || d->shouldChangeText(*this, range, replacement);
}

void SearchBar::textDidChange() {
    if (auto d = delegate()) d->textDidChange(*this, text());
}

void SearchBar::pressReturn() {
    // Keeps the bar alive if the delegate lets go of it during the call.
    auto self = shared_from_this();
    if (auto d = delegate()) d->searchButtonClicked(*this);
}

Size SearchBar::sizeThatFits(Size size) const { return {size.width > 0 ? size.width : frame().width(), kHeight}; }

double SearchBar::fieldWidth() const {
    const double cancel = cancelButton_ ? cancelButton_->sizeThatFits({}).width + kMargin : 0;
    // A bar 375 wide with a button of 50 leaves 375 - 16 - 58 = 301; one narrower than its margins
    // gives 0 rather than a negative width.
    return std::max(0.0, frame().width() - 2 * kMargin - cancel);
}

void SearchBar::layoutSubviews() {
    if (!cancelButton_) return;
    const Size size = cancelButton_->sizeThatFits({});
    cancelButton_->setFrame(
        {frame().width() - kMargin - size.width, (frame().height() - size.height) / 2, size.width, size.height});
}

void SearchBar::draw(Canvas& canvas) const {
    View::draw(canvas);
    const Rect field{kMargin, 7, fieldWidth(), frame().height() - 14};
    canvas.fillRect(field, Color::white(), 5);
    const bool empty = textUtf16().empty();
    // The text itself decides between placeholder and content, while shownText() supplies what is
    // drawn.
    const TextRun run{empty ? placeholder() : shownText(), font(), empty ? Color::gray() : textColor()};
    // The 16 is the 8 points kept free on each side of the text; a longer text is cut at its tail
    // on one line.
    const TextLayout layout = TextMetric::layout({run}, field.width() - 16, 1, LineBreak::TruncateTail);
    canvas.drawText(layout, {run}, {field.minX() + 8, field.midY() - layout.size.height / 2, field.width() - 16, layout.size.height},
                    TextAlignment::Left);
}

}  // namespace platform::ui
