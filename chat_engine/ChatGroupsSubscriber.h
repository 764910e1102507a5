#pragma once
// Told by ChatGroupsHandler about every group it stored (added or changed). Called on the groups store's
// queue; a subscriber that touches views goes to the main queue itself.
namespace tandivo::chat {

struct ChatGroup;

class ChatGroupsSubscriber {
public:
    virtual ~ChatGroupsSubscriber() = default;
    virtual void groupAddedOrChanged(const ChatGroup& group) = 0;
};

}  // namespace tandivo::chat
