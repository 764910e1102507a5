/*
 * Builds a dark box holding a spinner and a label once, in the constructor, then shows and hides
 * the overlay through its own alpha and hidden flag. The static helpers keep no record of
 * overlays: they find one again by scanning the view's subviews. Layout follows the superview's
 * bounds and sizes the box round the text.
 */
#include "platform/ui/progress_overlay.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/label.h"

namespace platform::ui {
namespace {
constexpr double kBoxMinSide = 100;
constexpr double kBoxPadding = 16;
}  // namespace

ProgressOverlay::ProgressOverlay() {
    setIdentifier("progressOverlay");
    box_ = std::make_shared<View>();
    box_->setBackgroundColor(Color::black().withAlpha(0.8));
    box_->setCornerRadius(10);
    box_->setUserInteractionEnabled(false);
    spinner_ = std::make_shared<ActivityIndicator>();
    spinner_->setColor(Color::white());
    spinner_->startAnimating();
    label_ = std::make_shared<Label>();
    label_->setFont(Font::boldSystem(16));
    label_->setTextColor(Color::white());
    label_->setAlignment(TextAlignment::Center);
    box_->addSubview(spinner_);
    box_->addSubview(label_);
    addSubview(box_);
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::showOn(View& view, bool animated) {
    assertMainQueue("ProgressOverlay::showOn");
    auto overlay = std::make_shared<ProgressOverlay>();
    overlay->setFrame(view.bounds());
    view.addSubview(overlay);
    overlay->show(animated);
    return overlay;
}

std::shared_ptr<ProgressOverlay> ProgressOverlay::topmostOn(const View& view) {
    const auto& subviews = view.subviews();
    // Searched backwards because later subviews are the ones added last.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto overlay = std::dynamic_pointer_cast<ProgressOverlay>(*it)) return overlay;
    }
    return nullptr;
}

bool ProgressOverlay::hideTopmostOn(View& view, bool animated) {
    assertMainQueue("ProgressOverlay::hideTopmostOn");
    // This reference keeps the overlay alive through the removal below, which may drop the view's
    // own.
    auto overlay = topmostOn(view);
    if (!overlay) return false;
    overlay->hide(animated);
    overlay->removeFromSuperview();
    return true;
}

void ProgressOverlay::show(bool animated) {
    assertMainQueue("ProgressOverlay::show");
    Animation::animate(animated ? kFadeMs : 0, [this] {
        setHidden(false);
        setAlpha(1);
    });
}

void ProgressOverlay::hide(bool animated) {
    assertMainQueue("ProgressOverlay::hide");
    Animation::animate(animated ? kFadeMs : 0, [this] {
        setAlpha(0);
        setHidden(true);
    });
}

std::string ProgressOverlay::text() const { return label_->text(); }

void ProgressOverlay::setText(std::string text) {
    label_->setText(std::move(text));
    // The box is sized from the text, so new text needs a new layout.
    setNeedsLayout();
}

void ProgressOverlay::layoutSubviews() {
    if (auto parent = superview()) setFrame(parent->bounds());
    const Size textSize = label_->sizeThatFits({});
    // The frame limit wins over the minimum. In a frame 320 wide, text of 50 gives 82, raised to
    // 100; text of 300 gives 332, cut to 280.
    const double width = std::min(frame().width() - 40, std::max(kBoxMinSide, textSize.width + 2 * kBoxPadding));
    // Three paddings: above the spinner, between it and the text, and below the text.
    const double height = std::max(kBoxMinSide, spinner_->frame().height() + textSize.height + 3 * kBoxPadding);
    box_->setFrame({(frame().width() - width) / 2, (frame().height() - height) / 2, width, height});
    const double spinnerSide = spinner_->frame().width();
    // The gap counts only when there is text, so a lone spinner is centred. For a box 100 high and
    // a spinner of 20, no text gives (100 - 20) / 2 = 40, and text 20 high gives (100 - 20 - 36) /
    // 2 = 22.
    const double contentTop = (height - spinnerSide - (textSize.height > 0 ? textSize.height + kBoxPadding : 0)) / 2;
    spinner_->setFrame({(width - spinnerSide) / 2, contentTop, spinnerSide, spinnerSide});
    label_->setFrame({kBoxPadding, contentTop + spinnerSide + kBoxPadding, width - 2 * kBoxPadding, textSize.height});
}

}  // namespace platform::ui
