// What one change of one child costs a Device listening at a big location, counted in nodes compared: the same
// with 1,000 children held as with 10,000, for every kind of listener a conversation's messages have.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/work_count.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

enum class Change { ChildAdded, ChildChanged, ChildRemoved };

struct Case {
    const char* name;
    bool valueListener;  // a value listener at the location beside the child listeners
    Change change;
};

std::string messageKey(int n) {
    std::string digits = std::to_string(n);
    return "m" + std::string(6 - digits.size(), '0') + digits;
}

json message(int n) { return {{"text", "message " + std::to_string(n)}, {"timestamp", 1'765'584'000'000 + n}, {"status", 100}}; }

struct Cost {
    uint64_t nodesCompared = 0;
    int events = 0;  // what the listeners heard of the change
};

// The listening phone holds `held` messages; another member makes one change the phone hears.
Cost costOfOneChange(const Case& c, int held) {
    tandivo::test::TestWorld world;
    json messages = json::object();
    for (int n = 0; n < held; ++n) messages[messageKey(n)] = message(n);
    EXPECT_FALSE(world.world().shared<DatabaseServer>().setValue("messages", messages));
    Device& phone = world.device("phone");
    Device& writer = world.device("writer");
    Cost cost;
    auto location = Database::of(phone).reference("messages");
    const auto heard = [&cost](const DataSnapshot&, const std::optional<std::string>&) { ++cost.events; };
    for (auto type : {DatabaseEventType::ChildAdded, DatabaseEventType::ChildChanged, DatabaseEventType::ChildRemoved}) {
        location.observe(type, heard);
    }
    if (c.valueListener) location.observe(DatabaseEventType::Value, heard);
    world.drain();
    cost.events = 0;

    const uint64_t before = workDone(Work::NodesCompared);
    auto written = Database::of(writer).reference("messages");
    switch (c.change) {
    case Change::ChildAdded: written.child(messageKey(held)).setValue(message(held)); break;
    case Change::ChildChanged: written.child(messageKey(held / 2)).child("status").setValue(200); break;
    case Change::ChildRemoved: written.child(messageKey(held / 2)).removeValue(); break;
    }
    world.drain();
    cost.nodesCompared = workDone(Work::NodesCompared) - before;
    return cost;
}

TEST(DatabaseChangeCostTest, OneChildChangedComparesAsManyNodesWhateverTheLocationHolds) {
    const Case cases[] = {
        {"a child added, child listeners", false, Change::ChildAdded},
        {"a child changed, child listeners", false, Change::ChildChanged},
        {"a child removed, child listeners", false, Change::ChildRemoved},
        {"a child added, with a value listener", true, Change::ChildAdded},
        {"a child changed, with a value listener", true, Change::ChildChanged},
        {"a child removed, with a value listener", true, Change::ChildRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Cost small = costOfOneChange(c, 1'000);
        const Cost large = costOfOneChange(c, 10'000);
        // One child event, and the value when listened to.
        EXPECT_EQ(small.events, c.valueListener ? 2 : 1);
        EXPECT_EQ(large.events, small.events);
        EXPECT_EQ(large.nodesCompared, small.nodesCompared);
        EXPECT_LT(small.nodesCompared, 100u) << "a change compares the nodes of its own path, not the location's";
    }
}

// A phone holds a location whole through a child-changed listener (as a conversation's handler does), and a
// query of a range of one child starts there, through the rules' index (as the conversation's catch-up of
// receipts does): the query's first window, which brings one child, steps through as many children with 10,000
// held as with 1,000, and the listener of the whole location hears nothing of it.
TEST(DatabaseChangeCostTest, AQuerysFirstWindowBesideAWholeLocationStepsOnlyThroughItsOwnChildren) {
    std::vector<uint64_t> stepped;
    for (const int held : {1'000, 10'000}) {
        SCOPED_TRACE(std::to_string(held) + " held");
        tandivo::test::TestWorld world;
        auto& server = world.world().shared<DatabaseServer>();
        ASSERT_FALSE(server.setRules(json{{"rules", {{".read", true}, {".write", true}, {"messages", {{".indexOn", "stamp"}}}}}}));
        json messages = json::object();
        for (int n = 0; n < held; ++n) messages[messageKey(n)] = message(n);
        messages[messageKey(held / 2)]["stamp"] = 7;
        ASSERT_FALSE(server.setValue("messages", messages));
        Device& phone = world.device("phone");
        auto location = Database::of(phone).reference("messages");
        int changes = 0;
        location.observe(DatabaseEventType::ChildChanged,
                         [&changes](const DataSnapshot&, const std::optional<std::string>&) { ++changes; });
        world.drain();

        std::vector<std::string> stamped;
        const uint64_t before = workDone(Work::ChildrenStepped);
        location.orderByChild("stamp").startAt(1).observe(
            DatabaseEventType::ChildAdded,
            [&stamped](const DataSnapshot& snapshot, const std::optional<std::string>&) { stamped.push_back(*snapshot.key()); });
        world.drain();
        stepped.push_back(workDone(Work::ChildrenStepped) - before);
        EXPECT_EQ(stamped, std::vector<std::string>{messageKey(held / 2)});
        EXPECT_EQ(changes, 0);
    }
    EXPECT_EQ(stepped[0], stepped[1]) << "children stepped with 1,000 held, then 10,000";
}

// A phone that held a location whole and stopped listening (as a conversation closed after following it live)
// listens to it again while a write of its own to one child is on its way (a receipt as it opens), and the
// newest child changed meanwhile (read by the other member): the listen's first answer, the whole location, steps through as many children with
// 10,000 held as with 1,000, with the write's view kept over it, and the listener hears nothing it had not.
TEST(DatabaseChangeCostTest, AListensFirstAnswerWithAWritePendingStepsAsManyChildrenWhateverTheLocationHolds) {
    std::vector<uint64_t> stepped;
    for (const auto& [held, written] : {std::pair{1'000, "message 500"}, std::pair{10'000, "message 5000"}}) {
        SCOPED_TRACE(std::to_string(held) + " held");
        tandivo::test::TestWorld world;
        json messages = json::object();
        for (int n = 0; n < held; ++n) messages[messageKey(n)] = message(n);
        ASSERT_FALSE(world.world().shared<DatabaseServer>().setValue("messages", messages));
        Device& phone = world.device("phone");
        auto location = Database::of(phone).reference("messages");
        const auto ignored = [](const DataSnapshot&, const std::optional<std::string>&) {};
        location.observe(DatabaseEventType::ChildChanged, ignored);
        world.drain();
        location.removeAllObservers();
        world.drain();
        Database::of(world.device("writer")).reference("messages").child(messageKey(held - 1)).child("status").setValue(300);
        world.drain();

        int changes = 0;
        const uint64_t before = workDone(Work::ChildrenStepped);
        location.observe(DatabaseEventType::ChildChanged,
                         [&changes](const DataSnapshot&, const std::optional<std::string>&) { ++changes; });
        location.child(messageKey(held / 2)).child("status").setValue(200);  // leaves after the listen
        world.drain();
        stepped.push_back(workDone(Work::ChildrenStepped) - before);
        EXPECT_EQ(changes, 0);
        json shown;
        location.child(messageKey(held / 2)).observeSingle(
            DatabaseEventType::Value, [&shown](const DataSnapshot& snapshot, const std::optional<std::string>&) { shown = snapshot.value(); });
        world.drain();
        EXPECT_EQ(shown.value("text", ""), written);
        EXPECT_EQ(shown.value("status", 0), 200);
    }
    EXPECT_EQ(stepped[0], stepped[1]) << "children stepped with 1,000 held, then 10,000";
}

// A phone holds a location whole through a child-changed listener (as a conversation's handler does) and reads
// once the page before a time (as the conversation screen scrolled back asks it): the page steps through as many
// children with 10,000 held as with 1,000. The page is answered once the server's answer is in, with the phone's
// own writes as they stand then: one made meanwhile that moves a child of the page out of the range shows in it,
// the child before the page taking its place (which the server's answer for the page alone does not hold).
TEST(DatabaseChangeCostTest, ASingleReadOfAPageBesideAWholeLocationStepsOnlyThroughThePage) {
    struct Case {
        int held;
        bool moveOneOut;  // the phone's write, made just after the read, times the page's middle child later
        std::vector<std::string> page;
    };
    const Case cases[] = {
        {1'000, false, {"m000498", "m000499", "m000500"}},
        {10'000, false, {"m004998", "m004999", "m005000"}},
        {1'000, true, {"m000497", "m000498", "m000500"}},
    };
    std::vector<uint64_t> stepped;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + (c.moveOneOut ? " held, a write pending" : " held"));
        tandivo::test::TestWorld world;
        auto& server = world.world().shared<DatabaseServer>();
        ASSERT_FALSE(server.setRules(json{{"rules", {{".read", true}, {".write", true}, {"messages", {{".indexOn", "timestamp"}}}}}}));
        json messages = json::object();
        for (int n = 0; n < c.held; ++n) messages[messageKey(n)] = message(n);
        ASSERT_FALSE(server.setValue("messages", messages));
        Device& phone = world.device("phone");
        auto location = Database::of(phone).reference("messages");
        location.observe(DatabaseEventType::ChildChanged, [](const DataSnapshot&, const std::optional<std::string>&) {});
        world.drain();

        std::vector<std::string> page;
        const uint64_t before = workDone(Work::ChildrenStepped);
        location.orderByChild("timestamp")
            .endAt(1'765'584'000'000 + c.held / 2)
            .limitToLast(3)
            .observeSingle(DatabaseEventType::Value, [&page](const DataSnapshot& snapshot, const std::optional<std::string>&) {
                for (const auto& child : snapshot.children()) page.push_back(*child.key());
            });
        if (c.moveOneOut) location.child(messageKey(c.held / 2 - 1)).child("timestamp").setValue(1'765'584'000'000 + c.held);
        world.drain();
        if (!c.moveOneOut) stepped.push_back(workDone(Work::ChildrenStepped) - before);
        EXPECT_EQ(page, c.page);
    }
    EXPECT_EQ(stepped[0], stepped[1]) << "children stepped with 1,000 held, then 10,000";
}

}  // namespace
}  // namespace platform::cloud
