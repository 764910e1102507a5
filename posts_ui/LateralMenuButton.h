#pragma once
// The side-menu button of a top-level posts page, with the red dot it carries while the total badge is
// above 0. Made by the page in side-menu mode only and put on its navigation item; owned by the page;
// main queue only.
#include <functional>
#include <memory>

namespace platform::ui {
class Button;
class View;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

class LateralMenuButton {
public:
    // The button ("menuButton", action on a tap) and its dot ("badgeLateralMenu") as the left item of
    // screen's navigation item.
    LateralMenuButton(platform::ui::ViewController& screen, std::function<void()> action);

    std::shared_ptr<platform::ui::Button> button() const { return button_; }
    std::shared_ptr<platform::ui::View> dot() const { return dot_; }

    // Shows the button, and the dot while the total badge is above 0.
    void refresh();

private:
    std::shared_ptr<platform::ui::Button> button_;
    std::shared_ptr<platform::ui::View> dot_;
};

}  // namespace tandivo
