#pragma once
// The member's conversation rows (users/<uid>/private/conversations), keyed in a dictionary by each row's
// own conversationId. A plain value collection (MyTD_RecordCollection) without a lock: one thread works
// on it at a time, and it is handed to another thread as a copy.
#include <string_view>

#include "core/MyTD_RecordCollection.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {

struct MyTD_User_Private_Conversations
    : MyTD_RecordCollection<MyTD_User_Private_Conversations, MyTD_User_Private_Conversation,
                            &MyTD_User_Private_Conversation::conversationId> {
    static constexpr std::string_view kRecordName = "MyTD_User_Private_Conversations";

    // The first row of that conversation id (exact text), or nullptr; valid until the list changes.
    MyTD_User_Private_Conversation* getConversationById(std::string_view conversationId);
    const MyTD_User_Private_Conversation* getConversationById(std::string_view conversationId) const;
    // A known conversation id takes the row's values through copy (its type stays); a new one is appended.
    // Answers the row in the list.
    MyTD_User_Private_Conversation& insertUpdateConversation(const MyTD_User_Private_Conversation& row);
    // The conversation read most recently first, never-read rows (watermark 0) last; equal watermarks
    // keep their order.
    void orderByRecentActivity();
};

}  // namespace tandivo
