#pragma once
// A front screen with a menu screen behind it on the left: showing the menu slides the front aside (a tap
// on the uncovered front closes it again), showing the front closes the menu, and setting the front swaps
// it and closes the menu (setting the front already shown only closes the menu). The menu's view is loaded when the
// container's view is, so the menu is set up before it is first shown. Holds both screens strongly.
// Main queue only.
#include <memory>

#include "platform/ui/view_controller.h"

namespace platform::ui {

class Control;

class SideMenuController : public ViewController {
public:
    static constexpr double kRevealWidth = 260;

    SideMenuController(std::shared_ptr<ViewController> front, std::shared_ptr<ViewController> left);

    std::shared_ptr<ViewController> frontViewController() const { return front_; }
    std::shared_ptr<ViewController> leftViewController() const { return left_; }
    bool menuShown() const { return menuShown_; }

    // Each is one transition.
    void showLeft(bool animated);
    void showFront(bool animated);
    void setFront(std::shared_ptr<ViewController> front, bool animated);

protected:
    void didCreate() override;
    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void layoutChildren() override;
    void prepareChildrenForAppearance() override;

private:
    void setMenuShown(bool shown, bool animated);
    void installViews();

    std::shared_ptr<ViewController> front_;
    std::shared_ptr<ViewController> left_;
    std::shared_ptr<Control> closeCover_;
    bool menuShown_ = false;
};

}  // namespace platform::ui
