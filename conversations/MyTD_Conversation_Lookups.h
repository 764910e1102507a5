#pragma once
// What the conversation records ask of the domain managers: another member's profile, the logged user's
// state row of a conversation, whether the conversation is followed and how many of its messages are
// unread. Each operation stands for the manager operation of the same name. No state; any thread with a Device
// current.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "users/MyTD_User_Private_Conversation.h"
#include "users/MyTD_User_Public.h"

namespace tandivo {

class MyTD_Conversation_Lookups {
public:
    // (profile, none) or (none, the generic error 0).
    using ProfileCompletion = std::function<void(const std::optional<MyTD_User_Public>& profile,
                                                 const std::optional<platform::Error>& error)>;

    MyTD_Conversation_Lookups() = delete;

    // The member's public profile from the profiles manager: a stored profile answers before the call
    // returns; otherwise the member's node is read and stored, and the answer comes on the background
    // global queue, (none, generic error 0) when it cannot be had. Never call it without a user id.
    static void getUserPublic(const std::string& userId, const ProfileCompletion& completion);
    // The logged user's state row of the conversation, or none (also with nobody logged in).
    static std::optional<MyTD_User_Private_Conversation> getUserLoggedPrivateConversation(
        const std::string& conversationId);
    // Whether the logged user follows the conversation (the conversations manager's isToSynch).
    static bool isToSynch(const std::string& conversationId);
    // The conversation's unread messages as the unread counters last counted them; 0 without a counter.
    static int64_t getUnreadMessages_Conversation(const std::string& conversationId);
};

}  // namespace tandivo
