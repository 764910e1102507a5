#pragma once
// One followed conversation's unread count, as the unread counters keep it. A plain value; the counters'
// manager guards its list of them.
#include <cstdint>
#include <string>

namespace tandivo {

struct MyTD_UnreadMessageCounter {
    std::string conversationId;
    // "1_V_1", "PRIVATE_GROUP" or "PUBLIC_GROUP".
    std::string conversation_type;
    int64_t unreadMessages = 0;
    // The member's read mark for the conversation, as last taken from the member's row, milliseconds.
    int64_t lastTimestampRead = 0;

    bool operator==(const MyTD_UnreadMessageCounter&) const = default;
};

}  // namespace tandivo
