#pragma once
// One message of a conversation: its details, its attachment and its recipients, mirroring the message's
// cloud node, plus the local status of this device's copy, which only the message table stores. A plain
// value holder record (MyTD_Record): a dictionary naming only some parts changes only those. Built by the
// messages managers and the message table; one thread at a time per copy.
#include <string>

#include "conversations/MyTD_Message_Details.h"
#include "conversations/MyTD_Message_Media.h"
#include "conversations/MyTD_Message_Recipients.h"
#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Message : MyTD_Record<MyTD_Message> {
    MyTD_Message_Details details;
    MyTD_Message_Media media;
    MyTD_Message_Recipients recipients;
    // "SENDING", "SENT", "RECEIVED", "READ" or "FAILED": never written to a dictionary or JSON.
    std::string status = "SENDING";

    bool isSending() const;
    bool isSent() const;
    bool isStatusFailed() const;
    // The recipients' isReceivedAtLeastByOne and isReadByAll.
    bool isReceived() const;
    bool isReadByAll() const;
    // The sender is the logged user; false with nobody logged in.
    bool isSentByMe() const;

    static const MyTD_RecordDescriptor<MyTD_Message>& descriptor();
    bool operator==(const MyTD_Message&) const = default;
};

}  // namespace tandivo
