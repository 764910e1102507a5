#pragma once
// The summary of a conversation's newest message, which only the device keeps (in the conversation's row,
// never in the cloud): what the conversation list shows as preview, sender and time. A plain value record
// (MyTD_Record, field record) inside a MyTD_Conversation; one thread at a time per copy, any thread.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "conversations/MyTD_Message.h"
#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Conversation_LastMessage : MyTD_Record<MyTD_Conversation_LastMessage> {
    // A text preview holds at most this many UTF-16 code units.
    static constexpr size_t kPreviewUnits = 100;

    std::string messageId;
    // "TEXT", "MEDIA" or "SYSTEM".
    std::string message_type;
    // The file type of a "MEDIA" message's attachment ("IMAGE", "VIDEO", "AUDIO", "PDF", "PPT", "XLS", "OTHER").
    std::string file_type;
    std::string senderId;
    std::string sender_fullname;
    int64_t timestamp_creation = 0;
    std::string text;

    // Takes the message unless it is older than the summary's message: an empty summary takes any
    // message, an equal time replaces. The file type changes only with a "MEDIA" message. Answers whether
    // it was taken.
    bool setLastMessage(const MyTD_Message& message);
    // What the conversation list shows: a text message's text (cut to kPreviewUnits, never inside a
    // character: a character that would be cut in two is left out), a system message's whole line, a
    // media message's file kind, or the no-message text, from the application's string table.
    std::string getPreview() const;
    // The creation time as a date (whole seconds, in milliseconds), none when it is not after 1970.
    std::optional<int64_t> timestamp_creation_asDate() const;
    // That date as the message time label; "" without one.
    std::string timestamp_creation_asString() const;

    static const MyTD_RecordDescriptor<MyTD_Conversation_LastMessage>& descriptor();
    bool operator==(const MyTD_Conversation_LastMessage&) const = default;
};

}  // namespace tandivo
