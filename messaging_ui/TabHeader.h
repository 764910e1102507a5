#pragma once
// The top bar of the users and chats tabs, which hide their navigation bar: the page title ("pageTitle"),
// on the left the side-menu button ("buttonLeft") with its unread dot ("badgeLateralMenu"), both hidden
// until the screen shows them, and an optional action button on the right. Built and laid out by its
// screen; main queue only.
#include <memory>
#include <string>

#include "platform/ui/view.h"

namespace platform::ui {
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo {

class TabHeader : public platform::ui::View {
public:
    explicit TabHeader(const std::string& title);

    std::shared_ptr<platform::ui::Label> pageTitle() const { return pageTitle_; }
    std::shared_ptr<platform::ui::Button> buttonLeft() const { return buttonLeft_; }
    std::shared_ptr<platform::ui::View> badgeLateralMenu() const { return badge_; }
    // The right-hand button, made on first use with its identifier and title.
    std::shared_ptr<platform::ui::Button> rightButton(const std::string& identifier, const std::string& title);

    void layoutSubviews() override;

private:
    std::shared_ptr<platform::ui::Label> pageTitle_;
    std::shared_ptr<platform::ui::Button> buttonLeft_;
    std::shared_ptr<platform::ui::View> badge_;
    std::shared_ptr<platform::ui::Button> right_;
};

}  // namespace tandivo
