#include "conversations/MyTD_Invitations_Manager.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

void MyTD_Invitations_Manager::initializeInvitation() {
    MyTD_Utils::logCurrentMethod("MyTD_Invitations_Manager:initializeInvitation");
}

void MyTD_Invitations_Manager::logout() { MyTD_Utils::logCurrentMethod("MyTD_Invitations_Manager:logout"); }

}  // namespace tandivo
