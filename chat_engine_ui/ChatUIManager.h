#pragma once
// The chat screens' factory, as far as the conversation screen needs it: the host application's way to
// show a contact's profile. One per Device (getInstance); main queue only.
#include <functional>

namespace platform::ui {
class ViewController;
}

namespace tandivo::chat {

struct ChatUser;

class ChatUIManager {
public:
    static ChatUIManager& getInstance();

    // Set by the host application; called with the contact and the screen it is called from.
    std::function<void(const ChatUser& user, platform::ui::ViewController& from)> pushProfileCallback;
};

}  // namespace tandivo::chat
