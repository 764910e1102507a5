/*
 * Carries an invitation between the cloud mailbox, the local table and the logged user's own
 * conversation rows. The start writes a sentinel invitation and begins listening only once the
 * cloud has taken it; an offline start is repeated on the connected event. An arrival needs a
 * readable conversation before it becomes a pending row. Accepting joins the conversation first
 * and records the answer afterwards, while rejecting records the answer first and then updates the
 * user's row and member entry. Both go by the status stored in the table.
 */
#include "conversations/MyTD_Invitations_Manager.h"

#include <memory>
#include <mutex>
#include <utility>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Conversations_NetworkManager.h"
#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_ManagerHelpers.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "users/MyTD_User_Logged_Manager.h"
#include "users/MyTD_User_Private_Conversation.h"

namespace tandivo {
namespace {

constexpr MyTD_MethodLog log{"MyTD_Invitations_Manager:"};

// Dereferences without a check, so it may be called only while the store owner holds an invitation
// table.
MyTD_Invitations_DBManager& table() { return *MyTandivo::dbManager().invitationsDBManager(); }
MyTD_Invitations_NetworkManager& cloud() { return *MyTandivo::networkManager().invitationsNetworkManager(); }

using Completion = MyTD_Invitations_Manager::Completion;

// Registering and unregistering both build the name here, so log-out leaves exactly the topic that
// the start joined: user "u1" gives "invitations_u1".
std::string topic(const std::string& userId) { return "invitations_" + userId; }

// The two chains of a reject answer the caller once, after both, with the first error.
class BothAnswered {
public:
    explicit BothAnswered(Completion completion) : completion_(std::move(completion)) {}
    void answer(const std::optional<platform::Error>& error) {
        std::optional<platform::Error> first;
        {
            const std::lock_guard lock(mutex_);
            if (error && !first_) first_ = error;
            // Counts down from 2: the first answer leaves 1 and returns, the second reaches 0 and
            // goes on to the caller. Each chain must therefore answer exactly once; with one
            // answer missing the caller would wait for good.
            if (--pending_ > 0) return;
            first = first_;
        }
        // Runs after the mutex is released, so the caller's code may take locks of its own or
        // start another operation.
        if (completion_) completion_(first);
    }

private:
    platform::RankedMutex mutex_{platform::lock_rank::kLeaf, "MyTD_Invitations_Manager.reject"};
    int pending_ = 2;
    std::optional<platform::Error> first_;
    Completion completion_;
};

}  // namespace

// Start and log-out -------------------------------------------------------------------------------------------

void MyTD_Invitations_Manager::initializeInvitation() {
    log("initializeInvitation");
    const auto userId = loggedUserId();
    if (!userId) return;
    MyTD_Invitation sentinel;
    // The "REJECTED" status keeps this entry out of the pending list, should it come back from the
    // mailbox and be stored.
    sentinel.details.invitationId = "___INITIALIZATION___";
    sentinel.details.status = "REJECTED";
    sentinel.details.invited_UserId = *userId;
    cloud().updateInvitations(sentinel, [this, &device = platform::Device::current()](
                                            const std::optional<platform::Error>& error) {
        if (!error) {
            cloud().synchInvitations();
            initializePush();
            return;
        }
        // Refused by the cloud: not listened to until the next log-in start. Offline: once connected.
        if (MyTandivo::networkManager().isConnected()) return;
        // The connected event may arrive on the main queue before the assignment is done. Holding
        // the lock makes that callback wait until the subscription is in place and can be taken
        // out.
        const std::lock_guard lock(_retrySynch);
        _startWhenConnected = platform::NotificationCenter::current().addObserver(
            MyTD_EVENT_CONNECTED, device.mainQueue(), [this](const platform::Notification&) {
                platform::Subscription done;
                {
                    const std::lock_guard relock(_retrySynch);
                    // Taken out before the retry, since initializeInvitation may fail offline
                    // again and store a new subscription in the same member. One connected event
                    // thus leads to one retry.
                    done = std::move(_startWhenConnected);
                }
                initializeInvitation();
            });
    });
}

void MyTD_Invitations_Manager::initializePush() {
    log("initializePush");
    if (const auto userId = loggedUserId()) MyTandivo::pushManager().registerForPushChannel(topic(*userId));
}

void MyTD_Invitations_Manager::logout() {
    log("logout");
    platform::Subscription dropped;
    {
        const std::lock_guard lock(_retrySynch);
        // Moved into a local declared before the lock, so the subscription is dropped after the
        // lock is released and a waiting start no longer fires for the user who left.
        dropped = std::move(_startWhenConnected);
    }
    // The topic is built from the logged user's id, so log-out has to call this while that user is
    // still logged in.
    if (const auto userId = loggedUserId()) MyTandivo::pushManager().unRegisterForPushChannel(topic(*userId));
}

// Reads -------------------------------------------------------------------------------------------------------

std::vector<MyTD_Invitation> MyTD_Invitations_Manager::getAllPendingInvitations() {
    // Unlike the other reads, this one accepts that there is no invitation table yet and answers
    // an empty list.
    const auto invitations = MyTandivo::dbManager().invitationsDBManager();
    return invitations ? invitations->getPendingInvitations() : std::vector<MyTD_Invitation>{};
}

std::optional<MyTD_Invitation> MyTD_Invitations_Manager::getInvitation(const std::string& invitationId) {
    log("getInvitation");
    return table().getInvitationById(invitationId);
}

// The table wins over the caller's copy, which may be older than the answer: a copy still saying
// "PENDING" yields "ACCEPTED" when the table says so. An invitation that was never stored falls
// back to its own status.
std::string MyTD_Invitations_Manager::storedStatus(const MyTD_Invitation& invitation) {
    const auto stored = table().getInvitationById(invitation.details.invitationId);
    return stored ? stored->status : invitation.status;
}

// Arrivals ----------------------------------------------------------------------------------------------------

void MyTD_Invitations_Manager::newInvitationReceived(const MyTD_Invitation& invitation, Completion completion) {
    log("newInvitationReceived");
    // Answered invitations stop here, so they create no conversation row.
    if (invitation.status != "PENDING") return answerGeneric(completion);
    const std::string conversationId = invitation.details.conversationId;
    const int64_t invited = invitation.details.timestamp_creation;
    MyTandivo::networkManager().conversationsNetworkManager()->checkConversation(
        conversationId, [conversationId, invited, completion = std::move(completion)](
                            const std::optional<MyTD_Conversation>& conversation,
                            const std::optional<platform::Error>& error) {
            // A row needs its conversation: without one the screens could neither show nor open it.
            if (!conversation) {
                if (completion) completion(error ? error : MyTD_Utils::createGenericErrorWithCode(0));
                return;
            }
            auto row = loggedManager().getUserLoggedPrivateConversation(conversationId);
            // An existing row keeps its status and notification setting and only takes the new
            // invitation time, so an invitation delivered again does not put a joined conversation
            // back to "PENDING".
            if (!row) {
                row.emplace();
                row->conversationId = conversationId;
                row->conversation_type = conversation->details.conversation_type;
                row->status = "PENDING";
                row->status_notifications = "DISABLED";
            }
            row->timestamp_invited = invited;
            loggedManager().updateUserPrivateConversation(
                *row, [completion](const std::optional<platform::Error>& failed) {
                    if (failed) return answerGeneric(completion);
                    if (completion) completion(std::nullopt);
                });
        });
}

void MyTD_Invitations_Manager::newRevokeInvitationReceived(const MyTD_Invitation& /*invitation*/,
                                                           Completion /*completion*/) {
    log("newRevokeInvitationReceived");
}

// Answers -----------------------------------------------------------------------------------------------------

void MyTD_Invitations_Manager::acceptInvitation(const MyTD_Invitation& invitation, Completion completion) {
    log("acceptInvitation");
    if (storedStatus(invitation) != "PENDING") return answerGeneric(completion);
    // Joining comes first because it can fail: then neither the table nor the mailbox has changed,
    // and the invitation stays pending and can be accepted again.
    MyTandivo::dataManager().conversationsManager()->joinConversation(
        invitation.details.conversationId, invitation.details.timestamp_creation, true,
        [invitation, completion = std::move(completion)](const std::optional<platform::Error>& error) {
            if (error) return answerGeneric(completion);
            MyTD_Invitation accepted = invitation;
            accepted.details.status = "ACCEPTED";
            // Stored before the cloud write is sent, so another accept or reject is refused from
            // here on, even while that write is under way.
            table().insertUpdateInvitation(accepted);
            cloud().updateInvitations(accepted, completion);
        });
}

void MyTD_Invitations_Manager::rejectInvitation(const MyTD_Invitation& invitation, Completion completion) {
    log("rejectInvitation");
    if (storedStatus(invitation) != "PENDING") return answerGeneric(completion);
    MyTD_Invitation rejected = invitation;
    rejected.details.status = "REJECTED";
    // Takes the invitation off the pending list at once and makes a second answer fail the status
    // check above.
    table().insertUpdateInvitation(rejected);
    // Shared by the mailbox write and the row and member chain, which may finish in either order.
    const auto both = std::make_shared<BothAnswered>(std::move(completion));
    cloud().updateInvitations(rejected, [both](const std::optional<platform::Error>& error) { both->answer(error); });

    const std::string conversationId = invitation.details.conversationId;
    const auto stored = MyTandivo::dbManager().conversationsDBManager()->getConversationById(conversationId);
    // Starts from the existing row when there is one, so values not set below, such as the
    // invitation time, are kept.
    MyTD_User_Private_Conversation row =
        loggedManager().getUserLoggedPrivateConversation(conversationId).value_or(MyTD_User_Private_Conversation{});
    row.conversationId = conversationId;
    row.conversation_type = stored ? stored->details.conversation_type : "";
    row.status = "REJECTED";
    row.status_notifications = "DISABLED";
    const auto rejectInConversation = [both, stored, conversationId](const std::optional<platform::Error>&) {
        const MyTD_Conversation_User* own =
            stored ? stored->users.getUserById(loggedUserId().value_or("")) : nullptr;
        // Without a stored conversation, or without the user among its members, there is no entry
        // to change. The chain still has to answer, or the caller would never hear of the reject.
        if (!own) return both->answer(MyTD_Utils::createGenericErrorWithCode(0));
        // The pointer leads into the captured conversation, which is const here, so the change is
        // made on a copy.
        MyTD_Conversation_User member = *own;
        member.status = "REJECT";
        MyTandivo::networkManager().conversationsNetworkManager()->updateUser(
            member, conversationId,
            [both](const std::optional<MyTD_Conversation_User>&, const std::optional<platform::Error>& error) {
                both->answer(error);
            });
    };
    // The member entry is written from this completion, so the user's own row always goes first.
    loggedManager().updateUserPrivateConversation(row, rejectInConversation);
}

}  // namespace tandivo
