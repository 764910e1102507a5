#pragma once
// What the message table needs of the screen it is embedded in: whose messages are outgoing, and the
// screen's tap-to-dismiss-the-keyboard recogniser, taken off while the table's menu shows. Held weakly by
// the table; main queue only.
#include <string>

namespace tandivo::chat {

class ChatMessagesTableHost {
public:
    virtual ~ChatMessagesTableHost() = default;
    // The signed-in user's id: messages whose sender it is are outgoing.
    virtual std::string senderId() const = 0;
    // Installs (true) or removes (false) the screen's tap recogniser that ends editing.
    virtual void dismissKeyboardFromTableView(bool install) = 0;
};

}  // namespace tandivo::chat
