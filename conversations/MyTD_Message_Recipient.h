#pragma once
// The delivery state of a message for one member (conversations/<cid>/messages/<mid>/recipients/<uid>):
// "PENDING" when sent, "RECEIVED", then "READ" for the others; "SENT" for the sender's own entry. A plain
// value record (MyTD_Record, field record); one thread at a time per copy.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Message_Recipient : MyTD_Record<MyTD_Message_Recipient> {
    std::string userId;
    std::string status;
    int64_t timestamp_update = 0;

    static const MyTD_RecordDescriptor<MyTD_Message_Recipient>& descriptor();
    bool operator==(const MyTD_Message_Recipient&) const = default;
};

}  // namespace tandivo
