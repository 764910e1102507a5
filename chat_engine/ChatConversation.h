#pragma once
// One row of a user's conversation list (active or archived): read from a cloud snapshot or a message
// store row. Status 0 marks a conversation that stands for a failed group creation. A plain value; any
// thread, one thread at a time per copy (ref and the texts use the current Device).
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatValues.h"
#include "platform/cloud/database/reference.h"

namespace tandivo::chat {

struct ChatUser;

struct ChatConversation {
    Text key;
    Text conversationId;
    Text user;  // whose list holds it
    Text last_message_text;
    bool is_new = false;
    bool archived = false;
    int64_t date = 0;  // milliseconds since 1970
    Text sender;
    Text senderFullname;
    Text recipient;
    Text recipientFullname;
    Text conversWith;  // the other party: the group, or the other user of a direct conversation
    Text conversWith_fullname;
    Text channel_type;
    int32_t status = 0;
    int32_t indexInMemory = 0;
    std::optional<nlohmann::json> attributes;

    // The record of a list snapshot for the list of me. Values of another type than expected read as
    // absent; a missing "is_new" reads as false.
    static ChatConversation conversationFromSnapshotFactory(const platform::cloud::DataSnapshot& snapshot,
                                                            const ChatUser& me);

    // The node of the conversation in user's list (the archived list when archived); nothing without a
    // conversation id or user, so no caller can reach the whole list by mistake.
    std::optional<platform::cloud::DatabaseReference> ref() const;
    // The profile thumbnail address of the other party (the group for group conversations).
    std::optional<std::string> thumbImageURL() const;
    bool isDirect() const { return !channel_type || *channel_type == "direct"; }

    // The last message's text, as "<You>: <text>" when userId sent it.
    std::string textForLastMessage(const std::string& userId) const;
    // The conversation list's date text.
    std::string dateFormattedForListView() const;

    bool operator==(const ChatConversation&) const = default;
};

}  // namespace tandivo::chat
