#include "conversations/MyTD_Conversation_Lookups.h"

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "users/MyTD_Users_Private_DBManager.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

void MyTD_Conversation_Lookups::getUserPublic(const std::string& userId, const ProfileCompletion& completion) {
    if (const auto profiles = MyTandivo::dataManager().usersPublicManager()) {
        profiles->getUserPublic(userId, completion);
    } else if (completion) {
        completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
    }
}

std::optional<MyTD_User_Private_Conversation> MyTD_Conversation_Lookups::getUserLoggedPrivateConversation(
    const std::string& conversationId) {
    const auto userId = MyTandivo::dataManager().getUserLoggedId();
    const auto table = MyTandivo::dbManager().usersPrivateDBManager();
    if (!userId || !table) return std::nullopt;
    return table->getUserPrivateConversationById(*userId, conversationId);
}

bool MyTD_Conversation_Lookups::isToSynch(const std::string& conversationId) {
    const auto conversations = MyTandivo::dataManager().conversationsManager();
    return conversations && conversations->isToSynch(conversationId);
}

int64_t MyTD_Conversation_Lookups::getUnreadMessages_Conversation(const std::string& conversationId) {
    const auto counters = MyTandivo::dataManager().unreadMessageManager();
    return counters ? counters->getUnreadMessages_Conversation(conversationId) : 0;
}

}  // namespace tandivo
