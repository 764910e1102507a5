#pragma once
// A member's private counters (users/<uid>/private/counters): conversations created, live-video seconds,
// private messages sent. The users cloud manager merges one changed counter at a time through
// setSingleCounter. A plain value record (MyTD_Record): one thread at a time per copy.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_User_Private_Counters : MyTD_Record<MyTD_User_Private_Counters> {
    int64_t counter_private_conversation_created = 0;
    int64_t counter_private_livestreaming_seconds = 0;
    int64_t counter_private_messages_sent = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_User_Private_Counters>& descriptor();
    bool operator==(const MyTD_User_Private_Counters&) const = default;
};

}  // namespace tandivo
