#pragma once
// The invitations domain: the start after log-in (the mailbox sentinel, then the mailbox listeners and the
// invitations push topic), what an arriving invitation prepares, and the member's answers (accept, reject).
// Held by the data manager (MyTandivo dataManager invitationsManager); any thread may call it.
//
// A start that finds the Device offline (a launch answered from the local cache) waits for
// MyTD_EVENT_CONNECTED and runs again then, within the same log-in; the log-out drops that wait.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Invitation.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/runtime/subscription.h"

namespace tandivo {

class MyTD_Invitations_Manager {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    MyTD_Invitations_Manager() = default;
    MyTD_Invitations_Manager(const MyTD_Invitations_Manager&) = delete;
    MyTD_Invitations_Manager& operator=(const MyTD_Invitations_Manager&) = delete;

    // Writes the sentinel "___INITIALIZATION___" into the logged member's own mailbox; once written, the
    // mailbox listeners and the push topic. Refused by the cloud: nothing more until the next log-in start.
    // Offline: nothing now, the start again on MyTD_EVENT_CONNECTED.
    void initializeInvitation();
    // Subscribes "invitations_<uid>".
    void initializePush();
    // Unsubscribes "invitations_<uid>" and drops a start waiting for the connection.
    void logout();
    // The logged user's stored invitations still "PENDING", newest first; empty with nobody logged in.
    std::vector<MyTD_Invitation> getAllPendingInvitations();
    // The stored invitation, or none.
    std::optional<MyTD_Invitation> getInvitation(const std::string& invitationId);

    // For a "PENDING" invitation (else the generic error): reads its conversation (stored by the read) and
    // gives the logged user's row of it the invitation's time as invited time; a new row is "PENDING" /
    // "DISABLED" with the conversation's type. No conversation: no row, and the generic error for a missing
    // node or the database's error for a refused read. A refused row write: the generic error.
    void newInvitationReceived(const MyTD_Invitation& invitation, Completion completion);
    // Nothing: an invitation is never revoked.
    void newRevokeInvitationReceived(const MyTD_Invitation& invitation, Completion completion);
    // For an invitation whose stored status is "PENDING" (else the generic error, nothing written): joins its
    // conversation (member entry "ACTIVE", invited at the invitation's creation), then stores and writes it
    // "ACCEPTED" and answers that write's error. A failed join: the generic error, the invitation unchanged.
    void acceptInvitation(const MyTD_Invitation& invitation, Completion completion);
    // For an invitation whose stored status is "PENDING" (else the generic error, nothing written): stores
    // and writes it "REJECTED"; meanwhile the row becomes "REJECTED"/"DISABLED" (with the stored conversation's
    // type, "" when not stored) and then the own member entry "REJECT" (no entry stored: the generic error).
    // Answered once, after both, with the first error.
    void rejectInvitation(const MyTD_Invitation& invitation, Completion completion);

private:
    // The stored status of the invitation, or the record's own when it is not stored.
    static std::string storedStatus(const MyTD_Invitation& invitation);

    // Held around the wait for the connection.
    platform::RankedMutex _retrySynch{platform::lock_rank::kManager, "MyTD_Invitations_Manager._retrySynch"};
    platform::Subscription _startWhenConnected;
};

}  // namespace tandivo
