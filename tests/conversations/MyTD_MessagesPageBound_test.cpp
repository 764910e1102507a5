// Where the pages next to the shown messages end: the millisecond of the shown message that bounds them
// and every shown message of that millisecond, which the page leaves out; the newer page never starts at
// an own message that carries this Device's clock; with nothing shown, the pages reach every message.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_MessagesPageBound.h"

namespace tandivo {
namespace {

MyTD_Message shownMessage(const std::string& id, int64_t created, const std::string& status = "READ") {
    MyTD_Message message;
    message.details.messageId = id;
    message.details.timestamp_creation = created;
    message.status = status;
    return message;
}

struct Bound {
    int64_t timestamp;
    std::vector<std::string> shownIds;
};

void expectBound(const MyTD_MessagesPageBound& bound, const Bound& expected) {
    EXPECT_EQ(bound.timestamp, expected.timestamp);
    EXPECT_EQ(bound.shownIds, expected.shownIds);
}

TEST(MyTD_MessagesPageBoundTest, OlderPagesEndAtTheOldestShownAndNewerAtTheNewestDelivered) {
    struct Case {
        const char* name;
        std::vector<MyTD_Message> shown;
        Bound older;
        Bound newer;
    };
    const std::vector<Case> cases = {
        {"nothing shown: the newest page, every newer message", {}, Bound{INT64_MAX, {}}, Bound{0, {}}},
        {"one message", {shownMessage("a", 5000)}, Bound{5000, {"a"}}, Bound{5000, {"a"}}},
        {"in any order, two of each end's millisecond",
         {shownMessage("c", 7000), shownMessage("a", 5000), shownMessage("d", 7000), shownMessage("b", 5000),
          shownMessage("m", 6000)},
         Bound{5000, {"a", "b"}},
         Bound{7000, {"c", "d"}}},
        {"own messages sending and failed, stamped ahead, do not start the newer page",
         {shownMessage("a", 5000), shownMessage("r", 6000, "RECEIVED"), shownMessage("s", 9000, "SENDING"),
          shownMessage("f", 8000, "FAILED")},
         Bound{5000, {"a"}},
         Bound{6000, {"r"}}},
        {"nothing delivered: the newer page starts at the oldest",
         {shownMessage("s", 9000, "SENDING"), shownMessage("f", 8000, "FAILED")},
         Bound{8000, {"f"}},
         Bound{8000, {"f"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectBound(MyTD_MessagesPageBound::olderThan(c.shown), c.older);
        expectBound(MyTD_MessagesPageBound::newerThan(c.shown), c.newer);
    }
}

}  // namespace
}  // namespace tandivo
