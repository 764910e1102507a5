#include "conversations/MyTD_MessagesPageBound.h"

#include <algorithm>
#include <limits>

namespace tandivo {
namespace {

bool earlier(const MyTD_Message& a, const MyTD_Message& b) {
    return a.details.timestamp_creation < b.details.timestamp_creation;
}

bool isDelivered(const MyTD_Message& message) { return !message.isSending() && !message.isStatusFailed(); }

MyTD_MessagesPageBound at(const MyTD_Message& edge, const std::vector<MyTD_Message>& shown) {
    MyTD_MessagesPageBound bound{edge.details.timestamp_creation, {}};
    for (const MyTD_Message& message : shown) {
        if (message.details.timestamp_creation == bound.timestamp) bound.shownIds.push_back(message.details.messageId);
    }
    return bound;
}

const MyTD_Message& oldest(const std::vector<MyTD_Message>& shown) {
    return *std::min_element(shown.begin(), shown.end(), earlier);
}

}  // namespace

MyTD_MessagesPageBound MyTD_MessagesPageBound::olderThan(const std::vector<MyTD_Message>& shown) {
    if (shown.empty()) return MyTD_MessagesPageBound{std::numeric_limits<int64_t>::max(), {}};
    return at(oldest(shown), shown);
}

MyTD_MessagesPageBound MyTD_MessagesPageBound::newerThan(const std::vector<MyTD_Message>& shown) {
    if (shown.empty()) return MyTD_MessagesPageBound{0, {}};
    const MyTD_Message* newest = nullptr;
    for (const MyTD_Message& message : shown) {
        if (isDelivered(message) && (!newest || earlier(*newest, message))) newest = &message;
    }
    return at(newest ? *newest : oldest(shown), shown);
}

}  // namespace tandivo
