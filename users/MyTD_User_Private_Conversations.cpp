/*
 * Gives the shared collection's look-up and merge conversation-specific names, and adds the
 * ordering by read watermark.
 */
#include "users/MyTD_User_Private_Conversations.h"

#include <algorithm>

namespace tandivo {

MyTD_User_Private_Conversation* MyTD_User_Private_Conversations::getConversationById(std::string_view conversationId) {
    return getById(conversationId);
}

const MyTD_User_Private_Conversation* MyTD_User_Private_Conversations::getConversationById(
    std::string_view conversationId) const {
    return getById(conversationId);
}

MyTD_User_Private_Conversation& MyTD_User_Private_Conversations::insertUpdateConversation(
    const MyTD_User_Private_Conversation& row) {
    return insertUpdate(row);
}

// Watermarks 500, 0, 900, 0 become 900, 500, 0, 0, with the two zero rows in their earlier order.
// Rows move within the list, so look a row up again after sorting.
void MyTD_User_Private_Conversations::orderByRecentActivity() {
    std::stable_sort(elements.begin(), elements.end(), [](const auto& a, const auto& b) {
        return a.last_message_read_timestamp > b.last_message_read_timestamp;
    });
}

}  // namespace tandivo
