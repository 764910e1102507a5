#pragma once
// The member's state in one conversation (users/<uid>/private/conversations/<cid>): whether the member
// follows it ("OPEN"), was invited ("PENDING"), refused ("REJECTED") or left ("LEFT"), its notification
// switch, and the read watermark. A plain value record (MyTD_Record): one thread at a time per copy.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Private_Conversation : MyTD_Record<MyTD_User_Private_Conversation> {
    std::string conversationId;
    // "1_V_1", "PRIVATE_GROUP" or "PUBLIC_GROUP". copy() leaves it alone: the type is read from the stored
    // conversation, not from another row.
    std::string conversation_type;
    // "OPEN", "PENDING", "REJECTED", "LEFT"; "DELETED" only on the initialization row.
    std::string status;
    // "ENABLED" or "DISABLED".
    std::string status_notifications;
    int64_t timestamp_invited = 0;
    int64_t timestamp_joined = 0;
    int64_t timestamp_update = 0;
    // The newest message read, and its creation time: the read watermark (0 is a value, not "unknown").
    std::string last_message_readId;
    int64_t last_message_read_timestamp = 0;

    static const MyTD_RecordDescriptor<MyTD_User_Private_Conversation>& descriptor();
    bool operator==(const MyTD_User_Private_Conversation&) const = default;
};

}  // namespace tandivo
