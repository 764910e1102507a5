#pragma once
// What a tab bar controller asks and tells its delegate about tabs the user taps (never about tabs
// selected in code). Held weakly; called on the main queue.
namespace platform::ui {

class TabBarController;
class ViewController;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool shouldSelect(TabBarController&, ViewController&) { return true; }
    // Also when the tapped tab was already selected.
    virtual void didSelect(TabBarController&, ViewController&) {}
};

}  // namespace platform::ui
