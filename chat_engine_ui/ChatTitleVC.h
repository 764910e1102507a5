#pragma once
// A screen holding the chat title's three parts (name button, status line, spinner) as its view. Nothing
// in the application makes one; it only logs its loading and its end. Main queue only.
#include <memory>

#include "platform/ui/view_controller.h"

namespace platform::ui {
class ActivityIndicator;
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatTitleVC : public platform::ui::ViewController {
public:
    ~ChatTitleVC() override;

    std::weak_ptr<platform::ui::Button> usernameButton;
    std::weak_ptr<platform::ui::Label> statusLabel;
    std::weak_ptr<platform::ui::ActivityIndicator> activityIndicator;

protected:
    void loadView() override;
    void viewDidLoad() override;
};

}  // namespace tandivo::chat
