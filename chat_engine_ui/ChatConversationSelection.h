#pragma once
// What a conversation list remembers between a row tap (or an opening request) and the conversation
// screen it opens: the conversation, the other user or the group, and what to send as it opens. It marks
// an opened row read (memory, store, row look and the cloud copy) and hands the conversation screen its
// configuration. A plain value of its list screen; main queue only.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatConversation.h"
#include "platform/ui/index_path.h"

namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class ChatConversationsHandler;
class ChatMessagesVC;

struct ChatConversationSelection {
    std::optional<std::string> selectedConversationId;
    std::optional<std::string> selectedRecipientId;
    std::optional<std::string> selectedRecipientFullname;
    std::optional<std::string> selectedGroupId;
    std::optional<std::string> selectedGroupName;
    std::optional<std::string> selectedRecipientTextToSend;
    std::optional<nlohmann::json> selectedRecipientAttributesToSend;

    // Remembers the row's conversation: the other user of a direct one, else the group.
    void select(const ChatConversation& conversation);
    // A tapped row: a failed group creation only logs (false); any other is marked read in the handler's
    // list and store, restyled at indexPath of table and written "is_new" false in the cloud (true).
    static bool openRow(ChatConversation conversation, ChatConversationsHandler& handler,
                        platform::ui::TableView& table, platform::ui::IndexPath indexPath);
    // The screen's recipient or group (the engine's group, else one holding only the signed-in user until
    // the engine knows it), then forgets who was selected. The screen tells the list's handler it is open.
    void prepare(ChatMessagesVC& screen);
    // Recipient id and full name, group id, text and attributes forgotten.
    void resetSelectedConversationStatus();
};

}  // namespace tandivo::chat
