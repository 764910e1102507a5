#pragma once
// The invitations' cloud manager: the mailbox paths (mailbox/<uid>/invitations/<iid>), the create write into
// the invited member's mailbox and the update write into the logged member's own, and the two listeners on
// the logged member's mailbox, which it records in its list (_handlers). Created by the cloud core (MyTandivo networkManager
// invitationsNetworkManager); any thread may call it.
//
// Ids are checked before they become paths: an id that is not one valid key answers the generic error
// (code 0) and nothing is written. Writes answer on the main queue, or at once on the calling thread when
// refused here (offline, bad id, another member's mailbox).
#include <functional>
#include <optional>
#include <string>

#include "conversations/MyTD_Invitation.h"
#include "core/MyTD_CloudManager_Base.h"
#include "platform/foundation/error.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/ranked_mutex.h"

namespace tandivo {

// Posted on the background global queue once a mailbox child was stored, with
// {MyTD_EVENT_USERINFO_INVITATION_ID: the child's key}.
inline constexpr const char* MyTD_EVENT_INVITATION_ADDED = "MyTD_EVENT_INVITATION_ADDED";
inline constexpr const char* MyTD_EVENT_INVITATION_UPDATED = "MyTD_EVENT_INVITATION_UPDATED";
inline constexpr const char* MyTD_EVENT_USERINFO_INVITATION_ID = "MyTD_EVENT_USERINFO_INVITATION_ID";

class MyTD_Invitations_NetworkManager : public MyTD_CloudManager_Base {
public:
    using Reference = platform::Result<platform::cloud::DatabaseReference>;
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;

    MyTD_Invitations_NetworkManager() = default;

    // Paths: new references under the environment root, or the error of the first id that is no key.
    Reference getMailbox() const;                                // mailbox
    Reference getInvitationsForUser(const std::string& userId) const;  // mailbox/<uid>/invitations
    Reference getInvitation(const std::string& invitationId, const std::string& userId) const;

    // Attaches, unless recorded, a child-changed listener on the logged member's mailbox, then a child-added
    // listener on it ordered by "details/timestamp_creation" from the newest stored creation time + 1. A
    // delivered invitation is stored (the added one then handed to the invitations manager) and announced;
    // one whose key is not its "invitationId" or that names another invited member is logged and dropped.
    void synchInvitations();

    // Gives the invitation a new generated key of the invited member's mailbox as its "invitationId" (set on
    // the caller's record) and writes it there in creation form (server creation time). The completion (may
    // be empty) gets the write's error, none on success.
    void createInvitation(MyTD_Invitation& invitation, Completion completion);
    // Rewrites the invitation's details in update form (the creation time sent as it is). Only the logged
    // member's own mailbox: an invitation for another member answers the generic error and writes nothing.
    void updateInvitations(const MyTD_Invitation& invitation, Completion completion);

private:
    // Held while the mailbox listeners are tested and attached.
    platform::RankedMutex _synchObject{platform::lock_rank::kManager, "MyTD_Invitations_NetworkManager._synchObject"};
};

}  // namespace tandivo
