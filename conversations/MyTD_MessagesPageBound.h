#pragma once
// Where a page of stored messages next to those a screen shows ends on their side. Several messages may
// share a millisecond, so the page is bounded by a shown message's millisecond itself and leaves out the
// shown messages of that millisecond (shownIds). A value; any thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "conversations/MyTD_Message.h"

namespace tandivo {

struct MyTD_MessagesPageBound {
    int64_t timestamp = 0;
    std::vector<std::string> shownIds;

    // The page older than shown (in any order) ends at their oldest message; with nothing shown it is the
    // newest page, ending past every stored time.
    static MyTD_MessagesPageBound olderThan(const std::vector<MyTD_Message>& shown);
    // The page newer than shown starts at their newest message the cloud has delivered (an own message still
    // sending or failed carries this Device's clock, which may run ahead), else at their oldest; with nothing
    // shown it starts before every stored time.
    static MyTD_MessagesPageBound newerThan(const std::vector<MyTD_Message>& shown);
    // Whether the cloud has delivered the message: an own one sending or failed has not.
    static bool isDelivered(const MyTD_Message& message);

    // The end of a shown list kept in time order that a page beyond it starts from.
    enum class End { Oldest, Newest };
    // The shown messages the page beyond that end is bounded by, read from the end inward (next answers
    // them one by one, none past the last): the oldest, or those up to the newest delivered one, each with
    // the others of its millisecond. A screen hands these, not its whole list: the rows further in are
    // never read.
    static std::vector<MyTD_Message> shownAtEnd(End end, const std::function<const MyTD_Message*()>& next);
};

}  // namespace tandivo
