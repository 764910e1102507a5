// The conversation screen's member side: the sender's sheet on a row's tap and the header's profile.
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/SenderOptionsSheet.h"
#include "platform/ui/table_view.h"

namespace tandivo {

void MyConversationChatViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, false);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(toShow_.size())) return;
    openOnLongClickOnMessage(toShow_.at(static_cast<size_t>(indexPath.row)));
}

void MyConversationChatViewController::openOnLongClickOnMessage(const MyTD_Message& message) {
    // Before the record answers, the message tells which kind of conversation it belongs to.
    SenderOptionsSheet::present(shared_from_this(), message, conversation_ ? conversation_->details.conversation_type : "");
}

void MyConversationChatViewController::onClick_openProfile() {
    if (!conversation_ || conversation_->details.conversation_type != "1_V_1") return onClick_Details();
    const auto other = conversation_->users.getOtherUserIn1v1Conversation();
    if (other) openUserProfile(*other, false);
}

void MyConversationChatViewController::openUserProfile(const std::string& userId, bool sendEnabled) {
    MyContactProfileViewController::openUserProfile(navigationController(), userId, sendEnabled);
}

}  // namespace tandivo
