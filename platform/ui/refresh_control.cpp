/*
 * Moves the refreshing flag, the spinner and the scroll view's top inset together: beginning adds
 * kHeight to the inset and ending takes it off. Both return early on the flag, so a repeated call
 * does not shift the inset twice. A user's pull takes the same path as a call in code, then sends
 * the event.
 */
#include "platform/ui/refresh_control.h"

#include "platform/runtime/device.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/scroll_view.h"

namespace platform::ui {

RefreshControl::RefreshControl() {
    spinner_ = std::make_shared<ActivityIndicator>();
    spinner_->setColor(Color::gray());
    spinner_->setIdentifier("refreshSpinner");
    addSubview(spinner_);
    setHidden(true);
}

// Null when there is no superview or it is not a ScrollView; the pointer does not own it.
ScrollView* RefreshControl::scrollView() const { return dynamic_cast<ScrollView*>(superview().get()); }

void RefreshControl::beginRefreshing() {
    assertMainQueue("RefreshControl::beginRefreshing");
    if (refreshing_) return;
    refreshing_ = true;
    setHidden(false);
    spinner_->startAnimating();
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    // The spinner takes room above the first row; content resting at the top moves down to show it.
    const bool atTop = scroll->contentOffset().y <= scroll->minOffsetY();
    EdgeInsets insets = scroll->contentInset();
    insets.top += kHeight;
    scroll->setContentInset(insets);
    // The minimum offset is read again after the inset has changed, whereas atTop was judged
    // against the old one.
    if (atTop) scroll->setBoundsOrigin({scroll->contentOffset().x, scroll->minOffsetY()});
    scroll->setNeedsLayout();
}

void RefreshControl::endRefreshing() {
    assertMainQueue("RefreshControl::endRefreshing");
    if (!refreshing_) return;
    refreshing_ = false;
    spinner_->stopAnimating();
    setHidden(true);
    ScrollView* scroll = scrollView();
    if (!scroll) return;
    EdgeInsets insets = scroll->contentInset();
    insets.top -= kHeight;
    scroll->setContentInset(insets);
    // Only content left above the new minimum is pulled back; a list scrolled further down stays
    // where it is.
    if (scroll->contentOffset().y < scroll->minOffsetY()) {
        scroll->setBoundsOrigin({scroll->contentOffset().x, scroll->minOffsetY()});
    }
    scroll->setNeedsLayout();
}

void RefreshControl::userPulled(double distance) {
    if (refreshing_ || distance < kTriggerDistance || !enabled()) return;
    // Keeps the control alive if a ValueChanged handler removes it. Refreshing begins before the
    // event is sent, so a handler may call endRefreshing at once.
    auto self = shared_from_this();
    beginRefreshing();
    sendActions(ControlEvent::ValueChanged);
}

void RefreshControl::placeIn(ScrollView& scrollView) {
    const double width = scrollView.frame().width();
    setFrame({0, -kHeight, width, kHeight});
    const Size spin = spinner_->sizeThatFits({});
    spinner_->setFrame({(width - spin.width) / 2, (kHeight - spin.height) / 2, spin.width, spin.height});
    scrollView.bringSubviewToFront(*this);
}

std::string RefreshControl::dumpDetails() const { return Control::dumpDetails() + (refreshing_ ? " refreshing" : ""); }

}  // namespace platform::ui
