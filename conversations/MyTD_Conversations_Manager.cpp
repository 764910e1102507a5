#include "conversations/MyTD_Conversations_Manager.h"

#include "core/MyTD_Utils.h"

namespace tandivo {

void MyTD_Conversations_Manager::initializeConversations() {
    MyTD_Utils::logCurrentMethod("MyTD_Conversations_Manager:initializeConversations");
}

void MyTD_Conversations_Manager::logout() {
    MyTD_Utils::logCurrentMethod("MyTD_Conversations_Manager:logout");
}

}  // namespace tandivo
