#pragma once
// The title view of the chat screens ("status_title_ios11"): the name as a button, a status line under it
// and a spinner beside them, at a width that fits between a phone's bar buttons. Texts from
// peers stay on one line each, cut at their end. Made and owned by the screen whose navigation item shows
// it; main queue only.
#include <memory>

#include "platform/ui/view.h"

namespace platform::ui {
class ActivityIndicator;
class Button;
class Label;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatStatusTitle : public platform::ui::View {
public:
    static constexpr double kHeight = 40;

    ChatStatusTitle();

    std::shared_ptr<platform::ui::Button> usernameButton;
    std::shared_ptr<platform::ui::Label> statusLabel;
    std::shared_ptr<platform::ui::ActivityIndicator> activityIndicator;

    void layoutSubviews() override;
};

}  // namespace tandivo::chat
