#pragma once
// Decides whether a navigation stack's back swipe (from the screen's left edge) may begin. Held weakly by
// the navigation controller; called on the main queue.
namespace platform::ui {

class NavigationController;

class BackSwipeDelegate {
public:
    virtual ~BackSwipeDelegate() = default;
    virtual bool backSwipeShouldBegin(NavigationController&) { return true; }
};

}  // namespace platform::ui
