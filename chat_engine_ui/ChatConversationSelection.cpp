/*
 * Carries a tapped conversation from its list to the conversation screen. The list calls select,
 * then openRow, and on true performs the segue, during which prepare fills the screen and clears
 * the choice.
 */
#include "chat_engine_ui/ChatConversationSelection.h"

#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "platform/foundation/log.h"

namespace tandivo::chat {

void ChatConversationSelection::select(const ChatConversation& conversation) {
    selectedConversationId = conversation.conversationId;
    if (conversation.isDirect()) {
        selectedRecipientId = conversation.conversWith;
        selectedRecipientFullname = conversation.conversWith_fullname;
    } else {
        // For a group, recipient holds the group's id, which prepare looks up in the manager.
        selectedGroupId = conversation.recipient;
        selectedGroupName = conversation.recipientFullname;
    }
}

bool ChatConversationSelection::openRow(ChatConversation conversation, ChatConversationsHandler& handler,
                                        platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    if (conversation.status == 0) {
        platform::systemLog("CONV_STATUS_FAILED. Not implemented. Re-start group creation workflow");
        return false;
    }
    // Cleared on this by-value copy first, because the list update and the row's restyling below
    // both take the flag from it.
    conversation.is_new = false;
    handler.updateLocalConversation(conversation);
    ChatConversationsVC::updateReadStatusForConversationCell(conversation, indexPath, table);
    const auto manager = ChatManager::getInstance();
    // Without a manager or a reference only the cloud write is skipped; the row still opens.
    if (const auto ref = conversation.ref(); manager && ref) manager->updateConversationIsNew(*ref, false);
    return true;
}

void ChatConversationSelection::prepare(ChatMessagesVC& screen) {
    if (selectedRecipientId) screen.recipient = ChatUser(*selectedRecipientId, selectedRecipientFullname.value_or(""));
    else screen.recipient.reset();
    if (selectedGroupId) {
        const auto manager = ChatManager::getInstance();
        auto known = manager ? manager->groupById(*selectedGroupId) : std::nullopt;
        if (!known) {
            known = ChatGroup(*selectedGroupId, selectedGroupName.value_or(""));
            known->members = ChatGroup::membersArray2Dictionary({ChatManager::loggedUserId().value_or("")});
        }
        screen.group = known;
    }
    // Runs last, once the values above have been copied into the screen.
    resetSelectedConversationStatus();
}

void ChatConversationSelection::resetSelectedConversationStatus() {
    selectedRecipientId.reset();
    selectedRecipientFullname.reset();
    selectedGroupId.reset();
    selectedRecipientTextToSend.reset();
    selectedRecipientAttributesToSend.reset();
}

}  // namespace tandivo::chat
