// What one change of one child costs a Device listening at a big location, counted in nodes compared: the same
// with 1,000 children held as with 10,000, for every kind of listener a conversation's messages have.
#include <cstdint>
#include <string>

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

}  // namespace
}  // namespace platform::cloud
