#pragma once
// The nodes the application writes, made by its own records in the modes its managers use, for a peer that
// writes them by hand as a member would (tests/support/cloud_peer.h): a group, a member entry, an invitation,
// a message, a notice, a post, a member's public part and search copy. Each is what the application's own
// write of that node holds, the server's time included, so that a test changes only what it means to change.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "conversations/MyTD_Conversation.h"
#include "conversations/MyTD_Invitation.h"
#include "conversations/MyTD_Message.h"
#include "core/MyTD_Environment.h"
#include "core/MyTD_RecordMode.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/crypto.h"
#include "posts/MyTD_Post.h"
#include "users/MyTD_User_Public.h"

namespace tandivo::test {

struct ApplicationNodes {
    static constexpr const char* kLastname = "Member";

    // A path below the application's environment root, as a raw client addresses it.
    static std::string path(const std::string& below) { return std::string(kEnvironmentRootName) + "/" + below; }

    // A new private group of creatorId, who administers it (as with_admin says) and is its only member, as
    // the creation hands it to the cloud manager; and its node as written.
    static MyTD_Conversation groupRecord(const std::string& conversationId, const std::string& creatorId,
                                         const std::string& withAdmin = "ENABLED") {
        MyTD_Conversation made;
        made.details.conversationId = conversationId;
        made.details.conversation_type = "PRIVATE_GROUP";
        made.details.creatorId = creatorId;
        made.details.adminId = creatorId;
        made.details.with_admin = withAdmin;
        made.details.name = "Ward 3";
        MyTD_Conversation_User creator;
        creator.userId = creatorId;
        creator.status = "ACTIVE";
        made.users.insertUpdateUser(creator);
        return made;
    }
    static nlohmann::json group(const std::string& conversationId, const std::string& creatorId,
                                const std::string& withAdmin = "ENABLED") {
        return groupRecord(conversationId, creatorId, withAdmin).getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A new one-to-one of creatorId, its only member until the creator invites the other one.
    static nlohmann::json oneToOne(const std::string& conversationId, const std::string& creatorId) {
        MyTD_Conversation made = groupRecord(conversationId, creatorId, "DISABLED");
        made.details.conversation_type = "1_V_1";
        made.details.name.clear();
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A member entry with the given status, written in mode (the invitation's by default).
    static nlohmann::json member(const std::string& userId, const std::string& status,
                                 std::string_view mode = DATA_FOR_SERVER_INVITATION_CREATED) {
        MyTD_Conversation_User made;
        made.userId = userId;
        made.status = status;
        return made.getDictionary(mode);
    }

    // A new invitation of invitedBy for invited into conversationId, under key.
    static nlohmann::json invitation(const std::string& key, const std::string& conversationId, const std::string& invited,
                                     const std::string& invitedBy) {
        MyTD_Invitation made;
        made.details.invitationId = key;
        made.details.conversationId = conversationId;
        made.details.invited_UserId = invited;
        made.details.invited_by_UserId = invitedBy;
        made.details.status = "PENDING";
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A message's details as the application fills them for senderId, who signs with the public name.
    static MyTD_Message newMessage(const std::string& messageId, const std::string& conversationId,
                                   const std::string& senderId, const std::string& type, const char* messageType) {
        MyTD_Message made;
        made.details.messageId = messageId;
        made.details.conversationId = conversationId;
        made.details.conversation_type = type;
        made.details.message_type = messageType;
        made.details.senderId = senderId;
        made.details.sender_fullname = fullname(senderId);
        return made;
    }

    // A new text message of senderId in a conversation of type, its receipts "PENDING" for each recipient.
    // The sender's name is the one a public part of publicPart(senderId, senderId) gives the sender.
    static nlohmann::json message(const std::string& messageId, const std::string& conversationId, const std::string& senderId,
                                  const std::string& text, const std::vector<std::string>& recipients = {},
                                  const std::string& type = "PRIVATE_GROUP") {
        MyTD_Message made = newMessage(messageId, conversationId, senderId, type, "TEXT");
        made.details.text = text;
        for (const std::string& userId : recipients) {
            MyTD_Message_Recipient recipient;
            recipient.userId = userId;
            recipient.status = "PENDING";
            made.recipients.insertUpdateRecipient(recipient);
        }
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A new notice of senderId (a "SYSTEM" message) as the application writes it: the string table's text
    // of textKey around the sender's name, without receipts.
    static nlohmann::json systemMessage(const std::string& messageId, const std::string& conversationId,
                                        const std::string& senderId, const std::string& textKey,
                                        const std::string& type = "PRIVATE_GROUP") {
        MyTD_Message made = newMessage(messageId, conversationId, senderId, type, "SYSTEM");
        made.details.text = platform::format(platform::localizedString(textKey), {made.details.sender_fullname});
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A new post of creatorId in sectionId, without discussion.
    static nlohmann::json post(const std::string& postId, const std::string& creatorId, const std::string& sectionId,
                               const std::string& title = "A post") {
        MyTD_Post made;
        made.details.postId = postId;
        made.details.creatorId = creatorId;
        made.details.sectionId = sectionId;
        made.details.post_type = "TYPE_NORMAL";
        made.main.title = title;
        made.main.message = "About " + title;
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }

    // A member's public part as the log-in start creates it, and the search copy of its details (the
    // specialization's name is looked up on the current Device).
    static nlohmann::json publicPart(const std::string& userId, const std::string& firstname) {
        MyTD_User_Public made;
        made.details.userId = userId;
        made.details.firstname = firstname;
        made.details.lastname = kLastname;
        return made.getDictionary(DATA_FOR_SERVER_CREATION);
    }
    // publicPart(userId, firstname) and the claim of its name, as one write from the environment's root: a
    // name nobody holds is written only together with its claim.
    static nlohmann::json publicPartHoldingName(const std::string& userId, const std::string& firstname) {
        return {{"users/" + userId + "/public", publicPart(userId, firstname)},
                {"users_names/" + nameKey(fullname(firstname)), userId}};
    }
    // The full name the application writes for a member whose public part is publicPart(userId, firstname).
    static std::string fullname(const std::string& firstname) { return firstname + " " + kLastname; }
    // The key under users_names of the entry by which a member holds a full name, as the cloud's rules
    // look it up.
    static std::string nameKey(const std::string& fullname) { return platform::media::crypto::sha256Hex(fullname); }
    static nlohmann::json searchCopy(const std::string& userId, const std::string& firstname) {
        MyTD_User_Public_Details made;
        made.userId = userId;
        made.firstname = firstname;
        return made.getDictionaryForUserSearch();
    }
};

}  // namespace tandivo::test
