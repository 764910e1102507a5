/*
 * Wraps an inner text view and makes its own height follow the text. User edits arrive through the
 * forwarder, which repeats them to the outer delegate in this view's name. Edits and the setters
 * of text, font and line limits end in refreshHeight, which counts wrapped lines, clamps them to
 * the limits and resizes the frame; layoutSubviews then fits the inner view to it.
 */
#include "platform/ui/growing_text_view.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/device.h"
#include "platform/ui/text_metric.h"
#include "platform/ui/text_view.h"

namespace platform::ui {

// The inner text view's delegate: it lives exactly as long as its GrowingTextView, which it forwards to.
class GrowingTextView::Forwarder : public TextViewDelegate {
public:
    explicit Forwarder(GrowingTextView& owner) : owner_(owner) {}

    // With no delegate, or one already gone, editing is allowed; shouldChangeText answers the same
    // way.
    bool shouldBeginEditing(TextView&) override {
        auto d = owner_.delegate();
        return !d || d->shouldBeginEditing(owner_);
    }
    void didBeginEditing(TextView&) override {
        if (auto d = owner_.delegate()) d->didBeginEditing(owner_);
    }
    bool shouldChangeText(TextView&, TextRange range, const std::u16string& replacement) override {
        auto d = owner_.delegate();
        return !d || d->shouldChangeText(owner_, range, replacement);
    }
    void didChange(TextView&) override {
        // Resizing comes first, so the delegate's didChange already finds the new height.
        owner_.refreshHeight();
        if (auto d = owner_.delegate()) d->didChange(owner_);
    }
    void didEndEditing(TextView&) override {
        if (auto d = owner_.delegate()) d->didEndEditing(owner_);
    }

private:
    GrowingTextView& owner_;
};

GrowingTextView::GrowingTextView() : inner_(std::make_shared<TextView>()), forwarder_(std::make_shared<Forwarder>(*this)) {
    inner_->setDelegate(forwarder_);
    addSubview(inner_);
}

// The forwarder holds a plain reference to this view, while a caller of internalTextView may keep
// the inner view alive longer, so the link is cut here.
GrowingTextView::~GrowingTextView() { inner_->setDelegate({}); }

std::string GrowingTextView::text() const { return inner_->text(); }

void GrowingTextView::setText(std::string_view text) {
    assertMainQueue("GrowingTextView::setText");
    inner_->setText(text);
    refreshHeight();
}

const std::string& GrowingTextView::placeholder() const { return inner_->placeholder(); }

void GrowingTextView::setPlaceholder(std::string placeholder) { inner_->setPlaceholder(std::move(placeholder)); }

Font GrowingTextView::font() const { return inner_->font(); }

void GrowingTextView::setFont(Font font) {
    assertMainQueue("GrowingTextView::setFont");
    inner_->setFont(font);
    refreshHeight();
}

void GrowingTextView::setMinNumberOfLines(int lines) {
    assertMainQueue("GrowingTextView::setMinNumberOfLines");
    minLines_ = std::max(1, lines);
    // Raising the minimum lifts the maximum with it: a minimum of 5 over a maximum of 3 gives 5
    // and 5.
    maxLines_ = std::max(maxLines_, minLines_);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines) {
    assertMainQueue("GrowingTextView::setMaxNumberOfLines");
    // Here the minimum wins: asking for 2 with a minimum of 4 leaves 4.
    maxLines_ = std::max(minLines_, lines);
    refreshHeight();
}

double GrowingTextView::heightForLines(int lines) const {
    const EdgeInsets in = inner_->textInsets();
    return std::ceil(in.top + in.bottom + lines * TextMetric::lineHeight(inner_->font()));
}

int GrowingTextView::textLines() const {
    const EdgeInsets in = inner_->textInsets();
    const double width = frame().width() - in.left - in.right;
    const TextLayout layout = TextMetric::layout(inner_->text(), inner_->font(), width, 0, LineBreak::WordWrap);
    return std::max(1, static_cast<int>(layout.lines.size()));
}

void GrowingTextView::refreshHeight() {
    // Keeps the view alive through the delegate calls below, which may drop its last owner.
    auto self = weak_from_this().lock();
    const int needed = textLines();
    const double height = heightForLines(std::clamp(needed, minLines_, maxLines_));
    if (height != frame().height()) {
        if (auto d = delegate()) d->willChangeHeight(*this, height);
        // Read after willChangeHeight, so a position or width the delegate sets there is kept.
        Rect changed = frame();
        changed.size.height = height;
        setFrame(changed);
        layoutIfNeeded();
        if (auto d = delegate()) d->didChangeHeight(*this, height);
    }
    // Past the cap the text scrolls, keeping the line being typed in view.
    if (needed > maxLines_) inner_->scrollToEnd();
    else inner_->setContentOffsetY(0);
}

// Taking off the bounds origin puts the inner view at 0, 0 whatever that origin is.
void GrowingTextView::layoutSubviews() { inner_->setFrame(bounds().offsetBy(-bounds().origin.x, -bounds().origin.y)); }

Size GrowingTextView::sizeThatFits(Size size) const {
    return {size.width > 0 ? size.width : frame().width(), heightForLines(std::clamp(textLines(), minLines_, maxLines_))};
}

}  // namespace platform::ui
