#pragma once
// A conversation's counters, as the cloud holds them under conversations/<cid>/info/counters: the message
// count and the time of its last change. A plain value record (MyTD_Record, field record) inside a
// MyTD_Conversation; the counters listener merges single children with setSingleCounter. One thread at a
// time per copy, any thread.
#include <cstdint>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Conversation_Counters : MyTD_Record<MyTD_Conversation_Counters> {
    int64_t counter_messages = 0;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_Conversation_Counters>& descriptor();
    bool operator==(const MyTD_Conversation_Counters&) const = default;
};

}  // namespace tandivo
