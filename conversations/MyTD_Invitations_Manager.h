#pragma once
// The invitations domain: the sentinel invitation, the mailbox listener and the invitations push topic.
// Held by the data manager (MyTandivo dataManager invitationsManager); any thread may call it.
//
// Minimal for now: the log-in start and the log-out call it, and it does nothing yet; the invitations
// work fills it in. The pending list is read from the invitation table.
#include <vector>

#include "conversations/MyTD_Invitation.h"

namespace tandivo {

class MyTD_Invitations_Manager {
public:
    MyTD_Invitations_Manager() = default;
    MyTD_Invitations_Manager(const MyTD_Invitations_Manager&) = delete;
    MyTD_Invitations_Manager& operator=(const MyTD_Invitations_Manager&) = delete;

    // The sentinel invitation, the mailbox listener and the invitations push topic.
    void initializeInvitation();
    // Unsubscribes the user's invitations push topic.
    void logout();
    // The logged user's stored invitations still "PENDING", newest first; empty with nobody logged in.
    std::vector<MyTD_Invitation> getAllPendingInvitations();
};

}  // namespace tandivo
