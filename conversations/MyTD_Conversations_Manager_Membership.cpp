// Membership of the conversations domain: who belongs to a conversation (the logged user's state row, the
// member entries, invitations into other members' mailboxes) and what its details say.
#include <utility>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_Media_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {
namespace {

using Completion = MyTD_Conversations_Manager::Completion;

// A completion may be empty, as callers here pass nullptr where they don't care about the outcome.
// Going through this helper keeps the test in one place; called without an error it reports
// success.
void answer(const Completion& completion, const std::optional<platform::Error>& error = std::nullopt) {
    if (completion) completion(error);
}

}  // namespace

// Stops what this device follows of a conversation: the cloud listeners, the message
// synchronisation and the push. It leaves the logged user's row alone, so both leaving methods
// first write "LEFT" and call this once that write has passed. After a refused write the
// conversation is therefore still followed.
void MyTD_Conversations_Manager::unfollow(const std::string& conversationId) {
    cloud().desynchConversation(conversationId);
    messages().stopSynchMessagesForConversation(conversationId);
    conversations().disablePushForConversation(conversationId);
}

// Invitations -------------------------------------------------------------------------------------------------

void MyTD_Conversations_Manager::inviteUsers(const std::vector<std::string>& userIds,
                                             const MyTD_Conversation& conversation, Completion completion) {
    log("inviteUsers");
    // Each invitation runs on its own without a completion. The answer below doesn't wait for
    // them, so it tells the caller that the invitations were started, not that they arrived; an
    // empty list is answered the same way.
    for (const std::string& userId : userIds) inviteUser(userId, conversation, nullptr);
    answer(completion);
}

// Makes two cloud writes in a row: the member entry as "PENDING", then the invitation itself,
// which is created only when the entry was accepted. From there createInvitation owns the
// completion and gives the final answer.
void MyTD_Conversations_Manager::inviteUser(const std::string& userId, const MyTD_Conversation& conversation,
                                            Completion completion) {
    log("inviteUser");
    const std::string conversationId = conversation.details.conversationId;
    // Checked before anything is stored, so an invalid id leaves no row behind in the local table.
    if (!isValidId(userId, "inviteUser") || !isValidId(conversationId, "inviteUser")) return answerGeneric(completion);
    const MyTD_Conversation_User* known = conversation.users.getUserById(userId);
    // An active member counts as already invited: success, with nothing written. Going on would
    // set the entry back to "PENDING". A member who is "PENDING" or "LEFT" passes this test and is
    // invited again.
    if (known && known->status == "ACTIVE") return answer(completion);

    // Starting from the known entry keeps its other fields when somebody is invited a second time;
    // an unknown user gets a fresh one.
    MyTD_Conversation_User member = known ? *known : MyTD_Conversation_User{};
    member.userId = userId;
    member.status = "PENDING";
    // The invited member alone: the caller's member list may be older than what the listeners stored since.
    table().insertUpdateConversationUser(member, conversationId);
    // The ids are captured by value because the answer can arrive after the caller's conversation
    // and user id are gone.
    cloud().inviteUser(member, conversationId, [userId, conversationId, completion = std::move(completion)](
                                                   const std::optional<MyTD_Conversation_User>&,
                                                   const std::optional<platform::Error>& error) {
        if (error) return answerGeneric(completion);
        MyTD_Invitation invitation;
        invitation.details.conversationId = conversationId;
        invitation.details.invited_UserId = userId;
        invitation.details.invited_by_UserId = loggedUserId().value_or("");
        invitation.details.status = "PENDING";
        MyTandivo::networkManager().invitationsNetworkManager()->createInvitation(invitation, completion);
    });
}

// Joining and leaving -----------------------------------------------------------------------------------------

void MyTD_Conversations_Manager::joinConversation(const std::string& conversationId, int64_t timestampInvited,
                                                  bool convUserUpdate, Completion completion) {
    log("joinConversation");
    if (!isValidId(conversationId, "joinConversation")) return answerGeneric(completion);
    // The conversation is fetched first because its type decides the rest of the join. The
    // lookup's own error is dropped: whatever went wrong, no conversation means the generic error.
    getConversation(conversationId, [conversationId, timestampInvited, convUserUpdate,
                                     completion = std::move(completion)](
                                        const std::optional<MyTD_Conversation>& conversation,
                                        const std::optional<platform::Error>&) {
        // A row without its conversation could never be shown or started.
        if (!conversation) return answerGeneric(completion);
        const std::string type = conversation->details.conversation_type;
        const bool isPublic = type == "PUBLIC_GROUP";
        // When the user joined before, the stored row is reused, so fields not set below keep
        // their values. Otherwise a new row is filled in.
        MyTD_User_Private_Conversation row = logged().getUserLoggedPrivateConversation(conversationId).value_or(
            MyTD_User_Private_Conversation{});
        row.conversationId = conversationId;
        row.conversation_type = type;
        row.status = "OPEN";
        row.status_notifications = "ENABLED";
        // For a public group timestampInvited is ignored and the device's current time is taken.
        // With other types the caller's value goes in unchanged.
        row.timestamp_invited = isPublic ? MyTD_Utils::getCurrentTimestampNumber() : timestampInvited;
        // Joined at the cloud's time of this write: the messages start there, on every phone of the member.
        logged().joinUserPrivateConversation(row, [conversation, conversationId, isPublic, convUserUpdate,
                                                     completion](const std::optional<platform::Error>& error) {
            // Joined only where the cloud knows it; the stored "OPEN" row is started at the next log-in.
            if (error) return answerGeneric(completion);
            // The member entry is touched only if the caller asks for it and the group isn't
            // public. The user must already have an entry in the fetched conversation; if there is
            // none, the join ends here with the generic error, before messages or push are
            // started.
            if (convUserUpdate && !isPublic) {
                const MyTD_Conversation_User* own = conversation->users.getUserById(loggedUserId().value_or(""));
                if (!own) return answerGeneric(completion);
                MyTD_Conversation_User member = *own;
                member.status = "ACTIVE";
                // Not waited for: the messages start and the caller is answered whether or not
                // this write has come back.
                cloud().joinUser(member, conversationId, nullptr);
            }
            messages().synchMessagesForConversation(conversationId);
            // Public groups are joined without a system message, just as leaveConversation sends
            // none for them.
            if (!isPublic) messages().sendSystemMessageJoinToConversation(conversationId, nullptr);
            conversations().enablePushForConversation(conversationId);
            answer(completion);
        });
    });
}

void MyTD_Conversations_Manager::leaveConversation(const std::string& conversationId, Completion completion) {
    log("leaveConversation");
    if (!isValidId(conversationId, "leaveConversation")) return answerGeneric(completion);
    auto row = logged().getUserLoggedPrivateConversation(conversationId);
    const auto stored = table().getConversationById(conversationId);
    // Both are needed: the row is what gets marked, and the stored conversation gives the type and
    // the user's own member entry. They are read up front and captured, so the steps after the
    // write work on this state.
    if (!row || !stored) return answerGeneric(completion);
    row->status = "LEFT";
    logged().updateUserPrivateConversation(*row, [conversationId, stored, completion = std::move(completion)](
                                                     const std::optional<platform::Error>& error) {
        if (error) return answerGeneric(completion);
        // In a public group neither a "left" message nor a member entry update is made, so leaving
        // is finished once the row is written and the follow is stopped.
        if (stored->details.conversation_type == "PUBLIC_GROUP") {
            unfollow(conversationId);
            return answer(completion);
        }
        const MyTD_Conversation_User* own = stored->users.getUserById(loggedUserId().value_or(""));
        if (!own) return answerGeneric(completion);
        // The "left" message first: once the entry says "LEFT" the member may no longer write messages.
        messages().sendSystemMessageLeftToConversation(
            conversationId, [conversationId, member = *own](const std::optional<MyTD_Message>&,
                                                            const std::optional<platform::Error>&) mutable {
                // Runs whatever became of the message, since its error isn't looked at; a failed
                // message doesn't keep the member in the group. The entry was copied into the
                // lambda because own points into stored, which may be gone by the time this answer
                // arrives.
                member.status = "LEFT";
                cloud().updateUser(member, conversationId, nullptr);
            });
        unfollow(conversationId);
        // Looked up again: the conversation keeps its listeners until log-out, so the settings screen still
        // sees its members change.
        conversations().getConversation(conversationId, nullptr);
        // Success means that the row says "LEFT". The system message and the member entry may
        // still be on their way.
        answer(completion);
    });
}

void MyTD_Conversations_Manager::kickUser(const std::string& /*userId*/, const MyTD_Conversation& /*conversation*/) {
    log("kickUser");
}

// Temporary follow of a public discussion ---------------------------------------------------------------------

void MyTD_Conversations_Manager::joinTempPublicConversation(const std::string& conversationId,
                                                            Completion completion) {
    log("joinTempPublicConversation");
    if (!isValidId(conversationId, "joinTempPublicConversation")) return answerGeneric(completion);
    getConversation(conversationId, [conversationId, completion = std::move(completion)](
                                        const std::optional<MyTD_Conversation>& conversation,
                                        const std::optional<platform::Error>&) {
        // Only public groups can be followed for a time; another type is refused before any row is
        // read or changed.
        if (!conversation || conversation->details.conversation_type != "PUBLIC_GROUP") {
            return answerGeneric(completion);
        }
        auto row = logged().getUserLoggedPrivateConversation(conversationId);
        // Remembered before the row is created, because afterwards row is set in both cases and
        // could no longer tell which of the two writes to use.
        const bool joining = !row;
        if (joining) {
            row.emplace();
            row->conversationId = conversationId;
            row->conversation_type = conversation->details.conversation_type;
            row->timestamp_invited = MyTD_Utils::getCurrentTimestampNumber();
        }
        // The row says "LEFT" although the messages are about to be followed: a temporary follow
        // isn't a membership, so it is never stored as "OPEN" and its notifications stay off.
        row->status = "LEFT";
        row->status_notifications = "DISABLED";
        // Shared by both writes below. The result of the row write isn't looked at: the messages
        // are followed and the caller gets success either way.
        const auto follow = [conversationId, completion](const std::optional<platform::Error>&) {
            messages().synchMessagesForConversation(conversationId);
            answer(completion);
        };
        // A new row is joined at the cloud's time of its write, where the messages then start.
        if (joining) {
            logged().joinUserPrivateConversation(*row, follow);
        } else {
            logged().updateUserPrivateConversation(*row, follow);
        }
    });
}

void MyTD_Conversations_Manager::leaveTempPublicConversation(const std::string& conversationId,
                                                             Completion completion) {
    log("leaveConversation");
    if (!isValidId(conversationId, "leaveTempPublicConversation")) return answerGeneric(completion);
    auto row = logged().getUserLoggedPrivateConversation(conversationId);
    if (!row) return answerGeneric(completion);
    row->status = "LEFT";
    // As in leaveConversation the row is written first and the follow ends only if that passed. No
    // member entry is changed and no message sent, matching joinTempPublicConversation, which adds
    // neither.
    logged().updateUserPrivateConversation(*row, [conversationId, completion = std::move(completion)](
                                                     const std::optional<platform::Error>& error) {
        if (error) return answerGeneric(completion);
        unfollow(conversationId);
        answer(completion);
    });
}

// Details -----------------------------------------------------------------------------------------------------

void MyTD_Conversations_Manager::changeAdminOfConversation(const std::string& conversationId,
                                                           const std::string& userId,
                                                           ConversationCompletion completion) {
    log("changeAdminOfConversation");
    // An invalid id gives an empty result without asking the table, so it ends in the same refusal
    // as a conversation that isn't stored.
    const auto stored = isValidId(conversationId, "changeAdminOfConversation")
                            ? table().getConversationById(conversationId)
                            : std::nullopt;
    // Only an active member administers: one who left or never joined is refused here as by the cloud.
    const MyTD_Conversation_User* member = stored ? stored->users.getUserById(userId) : nullptr;
    // One test covers four cases: invalid id, unknown conversation, user without an entry, and an
    // entry that isn't "ACTIVE".
    if (!member || member->status != "ACTIVE") {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    // Only adminId changes; the other details go out as they are stored. The overload without
    // pictures saves them locally after the cloud has accepted them, so a refused change leaves
    // the old admin in the table.
    MyTD_Conversation_Details details = stored->details;
    details.adminId = userId;
    updateConversation(details, [conversationId, completion = std::move(completion)](
                                    const std::optional<MyTD_Conversation_Details>&,
                                    const std::optional<platform::Error>& error) {
        if (!completion) return;
        if (error) return completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        // Read again instead of reusing stored, which still names the old admin:
        // updateConversation has saved the written details just before it calls this.
        completion(table().getConversationById(conversationId), std::nullopt);
    });
}

// Uploads the pictures first, since the details must carry the resulting URLs, then stores and
// writes the details. These are written even when the upload fails.
void MyTD_Conversations_Manager::updateConversation(const MyTD_Conversation_Details& details,
                                                    std::optional<platform::Bytes> image,
                                                    std::optional<platform::Bytes> thumbnail,
                                                    DetailsCompletion completion) {
    log("updateConversation:withImage:withThumbnail");
    // Both pictures are needed. With just one of them nothing is uploaded and only the details are
    // written.
    if (!image || !thumbnail) return updateConversation(details, std::move(completion));
    const std::string& conversationId = details.conversationId;
    MyTandivo::dataManager().uploadSaveNewMedia(
        MyTD_Media_Manager::getConversation_MediaId(conversationId), "IMAGE", std::move(*image),
        std::move(*thumbnail), MyTD_Media_Manager::getConversation_MediaPath_Image(conversationId),
        MyTD_Media_Manager::getConversation_MediaPath_Thumbnail(conversationId),
        [details, completion = std::move(completion)](const std::optional<std::string>& imageUrl,
                                                      const std::optional<std::string>& thumbnailUrl,
                                                      const std::optional<platform::Error>& uploadError) {
            // A refused upload keeps the picture the conversation has rather than wiping it.
            MyTD_Conversation_Details pictured = details;
            if (!uploadError && imageUrl && thumbnailUrl) {
                pictured.image_url = *imageUrl;
                pictured.thumbnail_url = *thumbnailUrl;
            }
            // Stored before the cloud has answered, unlike in the overload below, which then saves
            // them once more when the write has passed.
            table().insertUpdateConversationDetails(pictured);
            conversations().updateConversation(
                pictured, [uploadError, completion = std::move(completion)](
                             const std::optional<MyTD_Conversation_Details>& written,
                             const std::optional<platform::Error>& error) {
                    if (!completion) return;
                    // The error of the write goes before that of the upload. If the upload fails
                    // but the write passes, the caller gets both the written details and the
                    // upload error, so an error here doesn't mean that nothing was saved.
                    completion(written, error ? error : uploadError);
                });
        });
}

void MyTD_Conversations_Manager::updateConversation(const MyTD_Conversation_Details& details,
                                                    DetailsCompletion completion) {
    log("updateConversation");
    cloud().updateConversationDetails(details, [completion = std::move(completion)](
                                                   const std::optional<MyTD_Conversation_Details>& written,
                                                   const std::optional<platform::Error>& error) {
        // The table follows the cloud: a refused write brings no details and leaves the stored
        // ones as they were.
        if (written) table().insertUpdateConversationDetails(*written);
        if (completion) completion(written, error);
    });
}

void MyTD_Conversations_Manager::updateWritingFlagForUser(const std::string& userId,
                                                          const std::string& conversationId) {
    log("updateWritingFlagForUser");
    cloud().updateWritingFlagForUser(userId, conversationId);
}

}  // namespace tandivo
