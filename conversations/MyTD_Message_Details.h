#pragma once
// A message's own fields, as the cloud holds them under conversations/<cid>/messages/<mid>/details: ids,
// kind, sender, text, times and availability. A plain value record (MyTD_Record, field record) inside a
// MyTD_Message; the messages managers and the message table fill and read it, one thread at a time per copy.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Message_Details : MyTD_Record<MyTD_Message_Details> {
    std::string messageId;
    std::string conversationId;
    // "1_V_1", "PRIVATE_GROUP" or "PUBLIC_GROUP"; may come empty, and the sender's manager fills it then.
    std::string conversation_type;
    // "TEXT", "MEDIA" or "SYSTEM".
    std::string message_type;
    std::string senderId;
    // The sender's full name when the message was sent.
    std::string sender_fullname;
    int64_t timestamp_creation = 0;
    // The text of a "TEXT" message, the line of a "SYSTEM" one; a "MEDIA" message keeps its caption in the media part.
    std::string text;
    int64_t timestamp_update = 0;
    // "DISABLED" hides the message; anything else, "" included, shows it.
    std::string availability_status;

    // The two times as dates: whole seconds, the milliseconds dropped.
    int64_t timestamp_creation_AsDate() const;
    int64_t timestamp_update_AsDate() const;
    // False only for "DISABLED" exactly: the message is then never listed, unread or first unread.
    bool isStatusAvailable() const;

    static const MyTD_RecordDescriptor<MyTD_Message_Details>& descriptor();
    bool operator==(const MyTD_Message_Details&) const = default;
};

}  // namespace tandivo
