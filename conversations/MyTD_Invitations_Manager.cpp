#include "conversations/MyTD_Invitations_Manager.h"

#include "conversations/MyTD_Invitations_DBManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"

namespace tandivo {

void MyTD_Invitations_Manager::initializeInvitation() {
    MyTD_Utils::logCurrentMethod("MyTD_Invitations_Manager:initializeInvitation");
}

void MyTD_Invitations_Manager::logout() { MyTD_Utils::logCurrentMethod("MyTD_Invitations_Manager:logout"); }

std::vector<MyTD_Invitation> MyTD_Invitations_Manager::getAllPendingInvitations() {
    const auto table = MyTandivo::dbManager().invitationsDBManager();
    return table ? table->getPendingInvitations() : std::vector<MyTD_Invitation>{};
}

}  // namespace tandivo
