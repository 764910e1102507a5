#pragma once
// A view whose content is larger than itself: the content offset is the bounds origin, the content size
// and insets bound where the user can scroll. Clips its content. The user's finger (played by tests through
// userTouchesDown, userDrags, userLifts) tracks, drags within the scrollable range and, lifted with speed,
// decelerates on World time; a pull past the top goes to the refresh control, if any. Zooms the view its
// delegate names between the zoom limits. Main queue only.
#include <memory>

#include "platform/runtime/queue.h"
#include "platform/ui/scroll_view_delegate.h"
#include "platform/ui/view.h"

namespace platform::ui {

class RefreshControl;

class ScrollView : public View {
public:
    static constexpr int64_t kScrollAnimationMs = 300;
    // A fling travels its speed × kFlingTravelSeconds (within the range), in steps of kFrameMs.
    static constexpr double kFlingTravelSeconds = 0.3;
    static constexpr int64_t kDecelerationMs = 500;
    static constexpr int64_t kFrameMs = 50;
    static constexpr double kSmallestZoomScale = 0.01;

    ScrollView();
    ~ScrollView() override;

    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size);
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(EdgeInsets insets);
    Point contentOffset() const { return bounds().origin; }
    // Moves the content and tells the delegate. Not limited to the scrollable range, as in code on the phone,
    // but only until the frame, the content size or the insets change: the content then rests in range again
    // (unless a finger or a fling moves it).
    // Stops a deceleration where it is. Animated, the end state applies at once and the delegate hears
    // didEndScrollingAnimation after kScrollAnimationMs (nothing when the offset does not change).
    void setContentOffset(Point offset, bool animated = false);
    double minOffsetY() const { return -contentInset_.top; }
    double maxOffsetY() const;

    // The finger on the content, dragging it, and moving on after it lifted.
    bool tracking() const { return tracking_; }
    bool dragging() const { return dragging_; }
    bool decelerating() const { return decelerating_; }
    // The user's side. A touch stops a deceleration; the first move begins dragging; content follows the
    // finger by dy (positive: further down) within the scrollable range; lifting with velocityY (points a
    // second) decelerates when there is room that way.
    void userTouchesDown();
    void userDrags(double dy);
    void userLifts(double velocityY);
    // A whole drag of dy points that lifts without speed.
    void scrollBy(double dy);
    // Whether a drag may carry the content past either end (the offset leaves the scrollable range while
    // the finger is down); lifting then springs back to that end on World time. Off by default.
    bool bounces() const { return bounces_; }
    void setBounces(bool bounces) { bounces_ = bounces; }

    // Pull to refresh. The control becomes a subview above the first row.
    std::shared_ptr<RefreshControl> refreshControl() const { return refreshControl_; }
    void setRefreshControl(std::shared_ptr<RefreshControl> control);

    // Zoom: the delegate's view scales from the size it had at scale 1, and the content size follows.
    // Scales are kept between the limits, which are never below kSmallestZoomScale.
    double minimumZoomScale() const { return minimumZoomScale_; }
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMinimumZoomScale(double scale);
    void setMaximumZoomScale(double scale);
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale, bool animated = false);
    // The user's pinch to scale (clamped): the delegate hears didZoom and didEndZooming.
    void userPinches(double scale);

    void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }
    void layoutSubviews() override;
    std::string kindName() const override { return "ScrollView"; }
    std::string dumpDetails() const override;

protected:
    virtual void didScroll();
    // Brings an offset past either end back to that end, unless the user moves the content.
    void restWithinContent();
    // The same, once for each size of the frame: the first layout after it changed.
    void restAfterResize();
    std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }

private:
    friend class RefreshControl;
    void stopDeceleration();
    void decelerateStep(double fromY, double toY, int step);
    void applyZoom(double scale);

    Size contentSize_;
    EdgeInsets contentInset_;
    Size restedSize_;
    std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
    bool tracking_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    bool bounces_ = false;
    double pulledPastTop_ = 0;
    Cancellable motion_;
    std::shared_ptr<RefreshControl> refreshControl_;
    double minimumZoomScale_ = 1;
    double maximumZoomScale_ = 1;
    double zoomScale_ = 1;
};

}  // namespace platform::ui
