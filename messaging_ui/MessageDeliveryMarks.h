#pragma once
// Which delivery marks an outgoing message shows: the sending spinner, the first tick (the cloud has it)
// and the second (every other member read it). Shared by every conversation screen's outgoing cells. A
// plain value; reading the logged user, it is made on the main queue.
#include "conversations/MyTD_Message.h"

namespace tandivo {

struct MessageDeliveryMarks {
    bool spinner = false;
    bool firstTick = false;
    bool secondTick = false;

    // Another member's message shows none. A failed message never left, so it shows none either, even
    // where nobody is there to read it (a public group has no recipients and counts as read by all).
    static MessageDeliveryMarks of(const MyTD_Message& message);
    bool operator==(const MessageDeliveryMarks&) const = default;
};

}  // namespace tandivo
