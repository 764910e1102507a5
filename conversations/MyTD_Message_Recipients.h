#pragma once
// The members a message is for, one delivery entry each, keyed in a dictionary by each entry's own userId,
// with the delivery tests the conversation screens draw ticks from. A plain value collection
// (MyTD_RecordCollection) without a lock: one thread works on it at a time, and it is handed to another
// thread as a copy.
#include <cstdint>
#include <string_view>
#include <vector>

#include "conversations/MyTD_Message_Recipient.h"
#include "core/MyTD_RecordCollection.h"

namespace tandivo {

struct MyTD_Message_Recipients
    : MyTD_RecordCollection<MyTD_Message_Recipients, MyTD_Message_Recipient, &MyTD_Message_Recipient::userId> {
    static constexpr std::string_view kRecordName = "MyTD_Message_Recipients";

    // The first entry of that user id (exact text), or nullptr; valid until the list changes.
    MyTD_Message_Recipient* getUserById(std::string_view userId);
    const MyTD_Message_Recipient* getUserById(std::string_view userId) const;
    // The entry of the same user takes the new values and keeps its place; a new user's entry is appended.
    // Answers the entry in the list.
    MyTD_Message_Recipient& insertUpdateRecipient(const MyTD_Message_Recipient& recipient);
    // The newest entry update; 0 without entries.
    int64_t getMaxTimestampUpdate() const;
    // The entries updated at time, in list order.
    std::vector<MyTD_Message_Recipient> getUsersWithTimestampUpdate(int64_t time) const;

    // At least one entry is exactly "RECEIVED" (a "READ" one does not count).
    bool isReceivedAtLeastByOne() const;
    // Every entry but the logged user's own is "READ"; true when there is no other entry. With nobody
    // logged in every entry counts as another member's.
    bool isReadByAll() const;
};

}  // namespace tandivo
