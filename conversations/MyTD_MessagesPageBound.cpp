#include "conversations/MyTD_MessagesPageBound.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/foundation/work_count.h"

namespace tandivo {
namespace {

bool earlier(const MyTD_Message& a, const MyTD_Message& b) {
    return a.details.timestamp_creation < b.details.timestamp_creation;
}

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

bool MyTD_MessagesPageBound::isDelivered(const MyTD_Message& message) {
    return !message.isSending() && !message.isStatusFailed();
}

std::vector<MyTD_Message> MyTD_MessagesPageBound::shownAtEnd(End end,
                                                             const std::function<const MyTD_Message*()>& next) {
    std::vector<MyTD_Message> shown;
    std::optional<int64_t> bound;
    for (const MyTD_Message* message = next(); message; message = next()) {
        const int64_t created = message->details.timestamp_creation;
        if (bound && created != *bound) break;
        shown.push_back(*message);
        if (!bound && (end == End::Oldest || isDelivered(*message))) bound = created;
    }
    return shown;
}

MyTD_MessagesPageBound MyTD_MessagesPageBound::olderThan(const std::vector<MyTD_Message>& shown) {
    platform::countWork(platform::Work::ShownMessagesBounded, shown.size());
    if (shown.empty()) return MyTD_MessagesPageBound{std::numeric_limits<int64_t>::max(), {}};
    return at(oldest(shown), shown);
}

MyTD_MessagesPageBound MyTD_MessagesPageBound::newerThan(const std::vector<MyTD_Message>& shown) {
    platform::countWork(platform::Work::ShownMessagesBounded, shown.size());
    if (shown.empty()) return MyTD_MessagesPageBound{0, {}};
    const MyTD_Message* newest = nullptr;
    for (const MyTD_Message& message : shown) {
        if (isDelivered(message) && (!newest || earlier(*newest, message))) newest = &message;
    }
    return at(newest ? *newest : oldest(shown), shown);
}

}  // namespace tandivo
