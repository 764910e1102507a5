#pragma once
// Which delivery marks an outgoing message shows: the sending spinner, the first tick (the cloud has it),
// the second (every other member read it) and the error mark (it never left). Shared by every conversation screen's outgoing cells. A
// plain value; reading the logged user, it is made on the main queue.
#include "conversations/MyTD_Message.h"

namespace tandivo {

struct MessageDeliveryMarks {
    bool spinner = false;
    bool firstTick = false;
    bool secondTick = false;
    bool error = false;

    // Another member's message shows none. A failed message never left: it shows the error mark alone, even
    // where nobody is there to read it (a public group has no recipients and counts as read by all), so
    // a member tells it from the copy sent again beside it.
    static MessageDeliveryMarks of(const MyTD_Message& message);
    bool operator==(const MessageDeliveryMarks&) const = default;
};

}  // namespace tandivo
