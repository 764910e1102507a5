#pragma once
// The title view of the chat screens ("status_title_ios11"): the name as a button, a status line under it
// and a spinner beside them, as high as the bar and at a width that fits between a phone's bar buttons. The
// name stays on one line, cut at its end; the status (a time of last access, the members' names) wraps
// onto a second line before it is cut. Made and owned by the screen whose navigation item shows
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
    static constexpr double kHeight = 44;

    ChatStatusTitle();

    std::shared_ptr<platform::ui::Button> usernameButton;
    std::shared_ptr<platform::ui::Label> statusLabel;
    std::shared_ptr<platform::ui::ActivityIndicator> activityIndicator;

    // Shows the spinner, turning, or hides it, stopped. The name and the status give it room while it shows
    // and take the whole width when it does not.
    void showActivity(bool shown);

    void layoutSubviews() override;
};

}  // namespace tandivo::chat
