#pragma once
// Where a page of stored messages next to those a screen shows ends on their side. Several messages may
// share a millisecond, so the page is bounded by a shown message's millisecond itself and leaves out the
// shown messages of that millisecond (shownIds). A value; any thread.
#include <cstdint>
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
};

}  // namespace tandivo
