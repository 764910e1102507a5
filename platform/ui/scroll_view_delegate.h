#pragma once
// What a scroll view tells its delegate when its content moves. Held weakly; main queue.
namespace platform::ui {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void didScroll(ScrollView&) {}
};

}  // namespace platform::ui
