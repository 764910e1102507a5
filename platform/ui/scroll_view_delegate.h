#pragma once
// What a scroll view tells its delegate as its content moves, as the user drags and flings it, and as it
// zooms. Held weakly; main queue.
#include <memory>

namespace platform::ui {

class ScrollView;
class View;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void didScroll(ScrollView&) {}
    virtual void willBeginDragging(ScrollView&) {}
    // willDecelerate: the finger left with speed, and the content goes on moving until didEndDecelerating.
    virtual void didEndDragging(ScrollView&, bool /*willDecelerate*/) {}
    virtual void didEndDecelerating(ScrollView&) {}
    // An animated setContentOffset reached its end.
    virtual void didEndScrollingAnimation(ScrollView&) {}
    // The view that zooming scales; nullptr: the scroll view does not zoom.
    virtual std::shared_ptr<View> viewForZooming(ScrollView&) { return nullptr; }
    virtual void didZoom(ScrollView&) {}
    virtual void didEndZooming(ScrollView&, View* /*view*/, double /*scale*/) {}
};

}  // namespace platform::ui
