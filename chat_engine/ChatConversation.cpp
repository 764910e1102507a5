/*
 * Turns one record of a user's conversation list into a plain value and derives from it what the
 * list shows. The factory settles once who the other party is, seen from the given user, and the
 * thumbnail lookup relies on that choice for direct conversations. It also stores that user and
 * the snapshot's key, from which ref() later builds the path back to the node.
 */
#include "chat_engine/ChatConversation.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine/ChatUtil.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {

// archived is not read from the record and stays false, so ref() points into the active list until
// archived is set.
ChatConversation ChatConversation::conversationFromSnapshotFactory(const platform::cloud::DataSnapshot& snapshot,
                                                                   const ChatUser& me) {
    const nlohmann::json value = snapshot.value();
    ChatConversation conversation;
    conversation.last_message_text = textValue(value, "last_message_text");
    conversation.recipient = textValue(value, "recipient");
    conversation.sender = textValue(value, "sender");
    conversation.senderFullname = textValue(value, "sender_fullname");
    conversation.recipientFullname = textValue(value, "recipient_fullname");
    conversation.channel_type = textValue(value, "channel_type");
    conversation.attributes = objectValue(value, "attributes");
    // A group is always the recipient, even when the last message came from this user, so this
    // test precedes the sender's.
    if (conversation.channel_type == "group") {
        conversation.conversWith = conversation.recipient;
        conversation.conversWith_fullname = conversation.recipientFullname;
    } else if (me.userId && conversation.sender == me.userId) {
        // For user "a", a record from "a" to "b" gives "b" here; one from "b" to "a" gives "b"
        // below. Without the userId check, an absent sender would equal an absent user id.
        conversation.conversWith = conversation.recipient;
        conversation.conversWith_fullname = conversation.recipientFullname;
    } else {
        conversation.conversWith = conversation.sender;
        conversation.conversWith_fullname = conversation.senderFullname;
    }
    conversation.key = snapshot.key();
    conversation.conversationId = snapshot.key();
    conversation.date = integerValue(value, "timestamp").value_or(0);
    conversation.is_new = boolValue(value, "is_new").value_or(false);
    // A missing status reads as 0, the value that also marks a failed group creation.
    conversation.status = clampToInt32(integerValue(value, "status").value_or(0));
    conversation.user = me.userId;
    return conversation;
}

std::optional<platform::cloud::DatabaseReference> ChatConversation::ref() const {
    if (!conversationId || conversationId->empty() || !user) return std::nullopt;
    const std::string list = archived ? ChatUtil::archivedConversationsPathForUserId(*user)
                                      : ChatUtil::conversationsPathForUserId(*user);
    auto reference = platform::cloud::Database::of(platform::Device::current()).reference(list).child(*conversationId);
    chatTrace(platform::format("Conversation ref: %@", {reference.url()}));
    return reference;
}

std::optional<std::string> ChatConversation::thumbImageURL() const {
    // An absent channel_type counts as direct.
    const Text& party = isDirect() ? conversWith : recipient;
    return party ? ChatManager::profileThumbImageURLOf(*party) : std::nullopt;
}

std::string ChatConversation::textForLastMessage(const std::string& userId) const {
    const std::string text = last_message_text.value_or("");
    // An absent sender matches nobody, so the text then stands without a prefix.
    if (sender && *sender == userId) return platform::format("%@: %@", {ChatLocal::translate("You"), text});
    return text;
}

std::string ChatConversation::dateFormattedForListView() const {
    return ChatUtil::timeFromNowToStringFormattedForConversation(date);
}

}  // namespace tandivo::chat
