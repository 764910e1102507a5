/*
 * Moves the content by shifting the bounds origin, whether for a call, a finger, a fling or a
 * zoom, then asks for layout and reports through didScroll. A lift with somewhere to go starts
 * decelerateStep, which schedules itself frame by frame. While tracking_, dragging_ or
 * decelerating_ is set, restWithinContent leaves the content alone. motion_ is shared by the fling
 * and the notice that ends an animated move, so a touch or a call to setContentOffset cancels
 * whichever is pending.
 */
#include "platform/ui/scroll_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/runtime/device.h"
#include "platform/ui/refresh_control.h"

namespace platform::ui {

ScrollView::ScrollView() { setClipsToBounds(true); }

ScrollView::~ScrollView() { motion_.cancel(); }

void ScrollView::setContentSize(Size size) {
    assertMainQueue("ScrollView::setContentSize");
    if (size == contentSize_) return;
    contentSize_ = size;
    restWithinContent();
}

void ScrollView::setContentInset(EdgeInsets insets) {
    assertMainQueue("ScrollView::setContentInset");
    if (insets == contentInset_) return;
    contentInset_ = insets;
    restWithinContent();
    setNeedsLayout();
}

void ScrollView::restWithinContent() {
    // The finger, or a fling on its way to a place in range, decides where the content goes; once they
    // are done the content rests in range.
    if (tracking_ || dragging_ || decelerating_) return;
    const Point offset = contentOffset();
    const double y = std::clamp(offset.y, minOffsetY(), maxOffsetY());
    if (y == offset.y) return;
    setBoundsOrigin({offset.x, y});
    setNeedsLayout();
    didScroll();
}

double ScrollView::maxOffsetY() const {
    // Not below minOffsetY, since std::clamp needs its bounds in order. Without insets, content of
    // 1000 in a frame of 600 ends at 400; content of 300 would give -300 and is raised to 0.
    return std::max(minOffsetY(), contentSize_.height + contentInset_.bottom - frame().height());
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    assertMainQueue("ScrollView::setContentOffset");
    stopDeceleration();
    // The stop comes before this test, so setting the offset already held still ends a fling.
    if (offset == contentOffset()) return;
    if (animated) {
        std::weak_ptr<View> weak = weak_from_this();
        // Only the notice waits; the offset is set below at once. The weak pointer lets the view
        // go while the notice is pending.
        motion_ = Device::current().mainQueue().after(kScrollAnimationMs, [weak] {
            auto self = std::static_pointer_cast<ScrollView>(weak.lock());
            if (!self) return;
            if (auto d = self->scrollDelegate()) d->didEndScrollingAnimation(*self);
        });
    }
    setBoundsOrigin(offset);
    setNeedsLayout();
    didScroll();
}

void ScrollView::stopDeceleration() {
    motion_.cancel();
    decelerating_ = false;
}

void ScrollView::userTouchesDown() {
    assertMainQueue("ScrollView::userTouchesDown");
    stopDeceleration();
    tracking_ = true;
    pulledPastTop_ = 0;
}

void ScrollView::userDrags(double dy) {
    assertMainQueue("ScrollView::userDrags");
    // Keeps the view alive through the delegate's calls, which may drop the last other reference.
    auto self = shared_from_this();
    if (!tracking_) userTouchesDown();
    if (!dragging_) {
        dragging_ = true;
        if (auto d = scrollDelegate()) d->willBeginDragging(*this);
    }
    const double wanted = contentOffset().y + dy;
    // Adds only the part of this move that lies past the top, as a clamped offset cannot show the
    // pull. With the top at 0, an offset of 10 and dy of -30, wanted is -20 and 20 is added. When
    // bouncing at -20, a further -15 makes wanted -35, and the min adds 15, not 35.
    if (wanted < minOffsetY()) pulledPastTop_ += std::min(-dy, minOffsetY() - wanted);
    setBoundsOrigin({contentOffset().x, bounces_ ? wanted : std::clamp(wanted, minOffsetY(), maxOffsetY())});
    setNeedsLayout();
    didScroll();
    if (refreshControl_) refreshControl_->userPulled(pulledPastTop_);
}

void ScrollView::userLifts(double velocityY) {
    assertMainQueue("ScrollView::userLifts");
    auto self = shared_from_this();
    tracking_ = false;
    if (!dragging_) {
        // Content or insets may have changed under a finger that never dragged; the rest held back
        // then happens now.
        restWithinContent();
        return;
    }
    dragging_ = false;
    const double y = contentOffset().y;
    // A speed of 1000 travels 300 points, cut off at the range's end. An offset bounced out of
    // range is clamped to the nearer end, so even a lift without speed moves back there.
    const double target = std::clamp(y + velocityY * kFlingTravelSeconds, minOffsetY(), maxOffsetY());
    const bool willDecelerate = target != y;
    if (auto d = scrollDelegate()) d->didEndDragging(*this, willDecelerate);
    if (!willDecelerate) return;
    decelerating_ = true;
    decelerateStep(y, target, 1);
}

void ScrollView::decelerateStep(double fromY, double toY, int step) {
    // 500 ms in frames of 50 ms makes 10 steps.
    constexpr int kSteps = static_cast<int>(kDecelerationMs / kFrameMs);
    std::weak_ptr<View> weak = weak_from_this();
    motion_ = Device::current().mainQueue().after(kFrameMs, [weak, fromY, toY, step] {
        auto self = std::static_pointer_cast<ScrollView>(weak.lock());
        if (!self || !self->decelerating_) return;
        // Ease out: fast at first, slowing to a stop.
        const double t = static_cast<double>(step) / kSteps;
        // At step 5 of 10, t is 0.5 and eased is 0.75: three quarters of the way in half the time.
        const double eased = 1 - (1 - t) * (1 - t);
        // The last step takes toY itself, so rounding cannot leave the content beside its target.
        self->setBoundsOrigin({self->contentOffset().x, step == kSteps ? toY : fromY + (toY - fromY) * eased});
        self->setNeedsLayout();
        self->didScroll();
        if (step < kSteps) {
            self->decelerateStep(fromY, toY, step + 1);
            return;
        }
        // Cleared first, because restWithinContent does nothing while it is set; the range may
        // have changed during the fling.
        self->decelerating_ = false;
        self->restWithinContent();
        if (auto d = self->scrollDelegate()) d->didEndDecelerating(*self);
    });
}

void ScrollView::scrollBy(double dy) {
    assertMainQueue("ScrollView::scrollBy");
    userTouchesDown();
    userDrags(dy);
    userLifts(0);
}

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
    assertMainQueue("ScrollView::setRefreshControl");
    if (refreshControl_) {
        refreshControl_->endRefreshing();
        refreshControl_->removeFromSuperview();
    }
    refreshControl_ = std::move(control);
    if (refreshControl_) addSubview(refreshControl_);
    setNeedsLayout();
}

void ScrollView::setMinimumZoomScale(double scale) {
    assertMainQueue("ScrollView::setMinimumZoomScale");
    minimumZoomScale_ = std::max(kSmallestZoomScale, scale);
    // Carries the other limit along so that minimum never exceeds maximum, as the clamp in
    // applyZoom needs: with both at 1, a minimum of 2 raises the maximum to 2.
    maximumZoomScale_ = std::max(maximumZoomScale_, minimumZoomScale_);
}

void ScrollView::setMaximumZoomScale(double scale) {
    assertMainQueue("ScrollView::setMaximumZoomScale");
    maximumZoomScale_ = std::max(kSmallestZoomScale, scale);
    minimumZoomScale_ = std::min(minimumZoomScale_, maximumZoomScale_);
}

void ScrollView::setZoomScale(double scale, bool) {
    assertMainQueue("ScrollView::setZoomScale");
    auto self = shared_from_this();
    applyZoom(scale);
}

void ScrollView::userPinches(double scale) {
    assertMainQueue("ScrollView::userPinches");
    auto self = shared_from_this();
    auto d = scrollDelegate();
    auto zoomed = d ? d->viewForZooming(*this) : nullptr;
    if (!zoomed) return;
    applyZoom(scale);
    // Fetched again because didZoom may have changed the delegate. It hears this even when the
    // clamped scale changed nothing.
    if (auto after = scrollDelegate()) after->didEndZooming(*this, zoomed.get(), zoomScale_);
}

void ScrollView::applyZoom(double scale) {
    auto d = scrollDelegate();
    auto zoomed = d ? d->viewForZooming(*this) : nullptr;
    // NaN or infinity falls back to the present scale, as NaN would pass through the clamp into
    // every size.
    const double clamped = std::clamp(std::isfinite(scale) ? scale : zoomScale_, minimumZoomScale_, maximumZoomScale_);
    if (!zoomed || clamped == zoomScale_) return;
    const double ratio = clamped / zoomScale_;
    // Worked back from the present frame: 200 wide at scale 2 is 100 unzoomed, so scale 3 makes it
    // 300.
    const Size unzoomed{zoomed->frame().width() / zoomScale_, zoomed->frame().height() / zoomScale_};
    zoomScale_ = clamped;
    const Size size{unzoomed.width * clamped, unzoomed.height * clamped};
    zoomed->setFrame({0, 0, size.width, size.height});
    // Set directly, since setContentSize could rest the content and report a scroll before the new
    // offset is in place.
    contentSize_ = size;
    // The point in the middle of the view stays where it is.
    const Point middle{frame().width() / 2, frame().height() / 2};
    const Point offset = contentOffset();
    // In a view 100 wide at offset 50, the middle shows content at 100; a ratio of 2 moves that to
    // 200, so the offset becomes 150.
    setBoundsOrigin({(offset.x + middle.x) * ratio - middle.x, (offset.y + middle.y) * ratio - middle.y});
    setNeedsLayout();
    didScroll();
    if (auto after = scrollDelegate()) after->didZoom(*this);
}

void ScrollView::layoutSubviews() {
    restAfterResize();
    if (refreshControl_) refreshControl_->placeIn(*this);
}

void ScrollView::restAfterResize() {
    // A frame grown or shrunk (the keyboard gone, another phone) moves the end of the content.
    if (frame().size == restedSize_) return;
    // Noted even if a finger or fling holds back the rest; the lift or the fling's end then brings
    // the content into range.
    restedSize_ = frame().size;
    restWithinContent();
}

void ScrollView::didScroll() {
    auto self = shared_from_this();
    if (auto d = scrollDelegate_.lock()) d->didScroll(*this);
}

std::string ScrollView::dumpDetails() const {
    std::string details;
    if (dragging_) details += " dragging";
    if (decelerating_) details += " decelerating";
    if (zoomScale_ != 1) {
        char scale[32];
        std::snprintf(scale, sizeof scale, " zoom %g", zoomScale_);
        details += scale;
    }
    return details;
}

}  // namespace platform::ui
