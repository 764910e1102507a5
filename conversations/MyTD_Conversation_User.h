#pragma once
// One member of a conversation, as the cloud holds it under conversations/<cid>/info/users/<uid>: status,
// typing mark, and the times of the last status change, the invitation and the joining. Each member write
// stamps a different set of times with the server's clock, by its mode. A plain value record (MyTD_Record,
// field record) inside MyTD_Conversation_Users; one thread at a time per copy, any thread.
#include <cstdint>
#include <string>

#include "core/MyTD_Record.h"

namespace tandivo {

struct MyTD_Conversation_User : MyTD_Record<MyTD_Conversation_User> {
    // A member who is typing marks it this often, so a mark older than this means the member stopped.
    static constexpr int64_t kWritingWindowMs = 30'000;

    std::string userId;
    // "ACTIVE", "PENDING" (invited, not yet answered), "LEFT" or "REJECT".
    std::string status;
    // The last typing mark. copy() leaves it alone: the typing listener owns it, not the membership writes.
    int64_t timestamp_lastWriting = 0;
    int64_t timestamp_status_update = 0;
    int64_t timestamp_invited = 0;
    int64_t timestamp_joined = 0;

    // The typing mark is at most kWritingWindowMs old on the current Device's clock.
    bool isUserWriting() const;

    static const MyTD_RecordDescriptor<MyTD_Conversation_User>& descriptor();
    bool operator==(const MyTD_Conversation_User&) const = default;
};

}  // namespace tandivo
