#pragma once
// What the chats rows and the invitation rows show of a conversation: its title from the name lookup and
// its round picture, the placeholder of its kind at once, then the icon's thumbnail when one comes. The
// lookups may answer on the data layer's threads: each answer hops to the main queue and is dropped unless
// the row still shows that conversation, so a reused row never takes another's name or picture. No state;
// main queue only.
#include <functional>
#include <memory>
#include <string>

#include "conversations/MyTD_Conversation.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class ConversationRowArt {
public:
    ConversationRowArt() = delete;
    // Answers on the main queue whether the row still shows the conversation of that id.
    using IsShown = std::function<bool(const std::string& conversationId)>;

    // Leaves the title as it is until the name comes (an error leaves it too).
    static void fill(const MyTD_Conversation& conversation, const std::shared_ptr<platform::ui::Label>& title,
                     const std::shared_ptr<platform::ui::ImageView>& picture, IsShown isShown);
    // "empty_profile.png" for a one-to-one conversation, "empty_group.png" for any other kind.
    static void showPlaceholder(platform::ui::ImageView& picture, const std::string& conversationType);
    // Corner radius half the view's width, clipped.
    static void makeCircular(platform::ui::ImageView& picture);
};

}  // namespace tandivo
