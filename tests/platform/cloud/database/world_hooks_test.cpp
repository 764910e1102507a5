/*
 * These tests check how World-side code hears and makes database commits through DatabaseServer,
 * next to writes that Devices make through their own references. A write becomes a commit on the
 * server, and each observer whose path it touches is later called with the changes, on a queue of
 * its own. In the fixture's tests nothing is delivered until the world is drained, so where a
 * drain stands decides what has been heard. The last test uses real threads instead, and waits for
 * the expected number of changes.
 */
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// A commit as one line: "world" or "device", then each change as path: before -> after.
std::string describe(const DatabaseCommit& commit) {
    std::string line = commit.worldSide ? "world" : "device";
    // Objects dump with their keys sorted, so an expected line can be written out as fixed text
    // whatever order the keys were set in.
    for (const auto& change : commit.changes) line += " " + change.path + ": " + change.before.dump() + " -> " + change.after.dump();
    return line;
}

// Two Devices share one in-memory server through the same world. The Device references are
// initialised from world, so world has to stay declared before them.
class DatabaseWorldHooksTest : public ::testing::Test {
protected:
    tandivo::test::TestWorld world;
    Device& a = world.device("a");
    Device& b = world.device("b");

    DatabaseServer& server() { return world.world().shared<DatabaseServer>(); }
    DatabaseReference at(Device& device, std::string_view path) { return Database::of(device).reference(path); }
    // The observer writes into lines by reference, so the vector has to outlive the returned
    // Subscription; the tests declare it first. The check inside is an EXPECT because an ASSERT
    // cannot return from a function that has a result.
    Subscription observe(std::string_view path, std::vector<std::string>& lines,
                         DatabaseServer::CommitsHeard heard = DatabaseServer::CommitsHeard::All) {
        auto observed = server().observeCommits(
            path, [&lines](const DatabaseCommit& commit) { lines.push_back(describe(commit)); }, heard);
        EXPECT_TRUE(observed.ok());
        return std::move(*observed.value);
    }
};

TEST_F(DatabaseWorldHooksTest, AnObserverHearsEachCommitUnderItsPathOnceWithBeforeAndAfter) {
    // Written before anyone observes, so it appears in no line and only supplies the "before"
    // values of the later ones.
    ASSERT_FALSE(server().setValue("rooms/r1", {{"title", "Old"}, {"count", 1}}));
    std::vector<std::string> lines, devices;
    Subscription observing = observe("rooms", lines);
    Subscription observingDevices = observe("rooms", devices, DatabaseServer::CommitsHeard::DevicesOnly);

    at(a, "rooms/r1/title").setValue("New");
    world.drain();
    // One update from the root makes one commit. The observer of rooms gets a single line with the
    // two changes under its path, and elsewhere/x is left out of it.
    at(b, "").updateChildValues({{"rooms/r1/count", 2}, {"rooms/r2", {{"title", "Two"}}}, {"elsewhere/x", 1}});
    world.drain();
    at(a, "elsewhere/y").setValue(2);  // not under the observed path
    at(a, "rooms/r1/count").setValue(2);  // changes nothing
    world.drain();
    ASSERT_EQ(lines.size(), 2u);
    // A null child removes: r2 goes while r3/title appears, both in the same commit.
    ASSERT_FALSE(server().update("rooms", {{"r2", nullptr}, {"r3/title", "Three"}}));
    // Replacing the root drops r1 too. The change is reported whole at /rooms rather than key by
    // key, so r3 stands in both its before and its after.
    ASSERT_FALSE(server().setValue("", {{"rooms", {{"r3", {{"title", "Three"}}}}}}));  // above: heard at rooms
    EXPECT_EQ(lines.size(), 2u) << "nothing is called inside the commit";
    world.drain();

    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(device /rooms/r1/title: "Old" -> "New")",
                         R"(device /rooms/r1/count: 1 -> 2 /rooms/r2: null -> {"title":"Two"})",
                         R"(world /rooms/r2: {"title":"Two"} -> null /rooms/r3/title: null -> "Three")",
                         R"(world /rooms: {"r1":{"count":2,"title":"New"},"r3":{"title":"Three"}} -> {"r3":{"title":"Three"}})",
                     }));
    // The same four commits reached this observer's path, but the two made through the server
    // itself are filtered out by DevicesOnly.
    EXPECT_EQ(devices, (std::vector<std::string>{
                           R"(device /rooms/r1/title: "Old" -> "New")",
                           R"(device /rooms/r1/count: 1 -> 2 /rooms/r2: null -> {"title":"Two"})",
                       }))
        << "an observer of the Devices' commits alone";
}

// The callback records the queue it runs on and writes back through the server. A callback run
// while the server's lock was held could not do that without risking a deadlock.
TEST_F(DatabaseWorldHooksTest, ObserversHearCommitsInOrderOnTheirOwnQueueOutsideTheLock) {
    std::vector<std::string> lines;
    std::vector<const Queue*> queues;
    auto observed = server().observeCommits("counter", [&](const DatabaseCommit& commit) {
        lines.push_back(describe(commit));
        queues.push_back(Queue::current());
        EXPECT_EQ(Device::currentOrNull(), nullptr) << "World-side work belongs to no Device";
        // Outside the server's lock: the observer may read and write through the server itself.
        const int64_t seen = commit.changes.back().after.get<int64_t>();
        // Of the values 1 to 20 only 5 and 15 pass, so echo is written twice and ends at 15. It
        // lies outside counter, so the observer does not hear its own writes.
        if (seen % 10 == 5) {
            EXPECT_FALSE(server().setValue("echo", seen));
        }
    });
    ASSERT_TRUE(observed.ok());
    // Odd values come from a and even ones from b. Draining only after every third write leaves up
    // to three commits waiting together, so the order is tested across Devices and not just one
    // commit at a time.
    for (int i = 1; i <= 20; ++i) {
        (i % 2 ? at(a, "counter") : at(b, "counter")).setValue(i);
        if (i % 3 == 0) world.drain();
    }
    world.drain();

    ASSERT_EQ(lines.size(), 20u);
    for (int i = 1; i <= 20; ++i) {
        // Each line must start from the previous value: for i = 1 it is "null -> 1", for i = 2 "1
        // -> 2". A lost, doubled or swapped commit breaks the chain.
        EXPECT_EQ(lines[i - 1], "device /counter: " + (i == 1 ? std::string("null") : std::to_string(i - 1)) + " -> " + std::to_string(i));
    }
    for (const Queue* queue : queues) {
        EXPECT_EQ(queue, queues.front()) << "one serial queue per observer";
        EXPECT_NE(queue, &server().queue());
        EXPECT_NE(queue, &a.mainQueue());
        EXPECT_NE(queue, &b.mainQueue());
    }
    EXPECT_EQ(server().value("echo"), 15);
}

// The first write is committed while the observation still stands, but its delivery waits for the
// drain. Resetting the Subscription must cancel that pending call as well as later ones.
TEST_F(DatabaseWorldHooksTest, ADroppedObservationHearsNothingMoreNotEvenWhatWasOnItsWay) {
    std::vector<std::string> lines;
    Subscription observing = observe("rooms", lines);
    ASSERT_FALSE(server().setValue("rooms/r1", 1));
    observing.reset();
    ASSERT_FALSE(server().setValue("rooms/r1", 2));
    world.drain();
    EXPECT_TRUE(lines.empty());
}

// A key may not contain a dot, so the path is refused when the observation is asked for, and no
// Subscription is given.
TEST_F(DatabaseWorldHooksTest, AnObservationOfABadPathIsRefused) {
    const auto observed = server().observeCommits("rooms/a.b", [](const DatabaseCommit&) {});
    ASSERT_FALSE(observed.ok());
    EXPECT_EQ(observed.error->code, static_cast<int>(DatabaseError::InvalidArgument));
}

TEST_F(DatabaseWorldHooksTest, AWorldSideUpdateGoesPastTheRulesAndReachesEveryListener) {
    ASSERT_FALSE(server().setRules(json{{"rules", {{"rooms", {{".read", true}, {".write", false}}}}}}));
    std::vector<std::string> heard;
    for (Device* device : {&a, &b}) {
        // The loop variable is captured by value because it changes before the callback runs;
        // heard is shared by both listeners.
        at(*device, "rooms").observe(DatabaseEventType::Value, [&heard, device](const DataSnapshot& snapshot, const std::optional<std::string>&) {
            heard.push_back(device->name() + " " + snapshot.value().dump());
        });
    }
    std::vector<std::string> lines;
    Subscription observing = observe("", lines);
    // This drain delivers the first value each listener gets on attaching. It is cleared so that
    // only the effects of later writes are compared.
    world.drain();
    heard.clear();

    // The outer optional tells whether the completion ran at all, the inner one whether it carried
    // an error.
    std::optional<OptionalError> refused;
    at(a, "rooms/r1").setValue("from a", [&](const OptionalError& error, const DatabaseReference&) { refused = error; });
    world.drain();
    ASSERT_TRUE(refused && *refused) << "a member may not write here";
    EXPECT_EQ((*refused)->code, static_cast<int>(DatabaseError::PermissionDenied));
    // A refused write makes no commit, so even an observer of the root hears nothing.
    EXPECT_TRUE(lines.empty());
    heard.clear();  // a's own view showed its write until the refusal undid it

    ASSERT_FALSE(server().update("", {{"rooms/r1", "one"}, {"rooms/r2", "two"}}));
    world.drain();
    // The two Devices have separate main queues with no order between them, so the lines are
    // sorted before comparing.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{R"(a {"r1":"one","r2":"two"})", R"(b {"r1":"one","r2":"two"})"}))
        << "one atomic change: each listener hears both paths at once";
    EXPECT_EQ(lines, std::vector<std::string>{R"(world /rooms/r1: null -> "one" /rooms/r2: null -> "two")"});
}

TEST_F(DatabaseWorldHooksTest, AWorldSideUpdateThatDoesNotResolveWritesNothing) {
    // The three cases are a key with a dot beside a good one, a path that lies inside another path
    // of the same update, and a value that is no object.
    for (const json& children : {json{{"ok", 1}, {"bad.key", 2}}, json{{"a", 1}, {"a/b", 2}}, json("not an object")}) {
        const auto error = server().update("rooms", children);
        ASSERT_TRUE(error) << children.dump();
        EXPECT_EQ(error->code, static_cast<int>(DatabaseError::InvalidArgument));
    }
    // The root is still null, so the good child "ok" was not written ahead of the refusal of its
    // neighbour.
    EXPECT_EQ(server().value(""), nullptr);
}

// A World service writing one value at many paths (a message copied to each member) hands it once.
using SharedPuts = DatabaseServer::SharedPuts;

// Builds the path straight from its keys without parsing a text, so a test can hand the server
// keys that a parse would refuse.
DatabasePath pathOf(std::vector<std::string> keys) { return DatabasePath(std::move(keys)); }

TEST_F(DatabaseWorldHooksTest, AValueSharedByPathsOfAWorldSideUpdateStandsAtEachAsItsOwn) {
    ASSERT_FALSE(server().setValue("rooms/r2/note", "kept"));
    std::vector<std::string> lines;
    Subscription observing = observe("rooms", lines);
    const auto message = std::make_shared<const json>(json{{"text", "hi"}});
    const auto one = std::make_shared<const json>(1);
    // A pointer to a JSON null means removal. A null pointer is something else, and the next test
    // expects it to be refused.
    const auto removed = std::make_shared<const json>(nullptr);
    // The paths are given out of order on purpose. In the commit r1-2 comes before r1/m, because
    // '-' sorts before '/' in the text, although the key r1 alone sorts before r1-2.
    ASSERT_FALSE(server().update(SharedPuts{{pathOf({"rooms", "r3", "m"}), message},
                                            {pathOf({"rooms", "r1", "m"}), message},
                                            {pathOf({"rooms", "r2", "note"}), removed},
                                            {pathOf({"rooms", "r1-2"}), one},
                                            {pathOf({"rooms", "r0-1"}), one},
                                            {pathOf({"rooms", "r0"}), one},
                                            {pathOf({"rooms", "r2", "m"}), message}}));
    // A later write into one copy is that copy's alone.
    ASSERT_FALSE(server().setValue("rooms/r2/m/text", "changed"));
    world.drain();

    EXPECT_EQ(server().value("rooms"), json::parse(R"({"r0":1,"r0-1":1,"r1":{"m":{"text":"hi"}},"r1-2":1,
                                                      "r2":{"m":{"text":"changed"}},"r3":{"m":{"text":"hi"}}})"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"(world /rooms/r0: null -> 1 /rooms/r0-1: null -> 1 /rooms/r1-2: null -> 1 )"
                        R"(/rooms/r1/m: null -> {"text":"hi"} /rooms/r2/m: null -> {"text":"hi"} )"
                        R"(/rooms/r2/note: "kept" -> null /rooms/r3/m: null -> {"text":"hi"})")
        << "one commit, its paths in the order of their texts as an object of paths gives them";
    // Answers come in the order asked for, with null for a path that holds nothing.
    EXPECT_EQ(server().values({pathOf({"rooms", "r1", "m", "text"}), pathOf({"rooms", "r4"}), pathOf({"rooms", "r2", "m", "text"})}),
              (std::vector<json>{"hi", nullptr, "changed"}));
}

TEST_F(DatabaseWorldHooksTest, AWorldSideUpdateOfSharedValuesThatDoesNotResolveWritesNothing) {
    const auto value = std::make_shared<const json>(1);
    // Every case but the overlap, the root and the missing value breaks a rule on keys, in a path
    // or in a value, or on depth. The overlapping pair has r2 between its two paths, so comparing
    // neighbours in the order given would miss it.
    const struct {
        const char* why;
        SharedPuts puts;
    } cases[] = {
        {"a bad key first", {{pathOf({"rooms", "bad.key"}), value}}},
        // Keys a path shares with the one before it were checked there; this one stands where that one had another.
        {"a bad key after a good path", {{pathOf({"rooms", "r1", "a"}), value}, {pathOf({"rooms", "r1#", "a"}), value}}},
        {"a bad key deeper than the path before", {{pathOf({"rooms", "r1"}), value}, {pathOf({"rooms", "r2", "x/y"}), value}}},
        {"an empty key", {{pathOf({"rooms", ""}), value}}},
        {"a bad key inside the value", {{pathOf({"rooms", "r1"}), std::make_shared<const json>(json{{"a$", 1}})}}},
        {"paths that overlap", {{pathOf({"rooms", "r1"}), value}, {pathOf({"rooms", "r2"}), value}, {pathOf({"rooms", "r1", "a"}), value}}},
        {"the root", {{pathOf({}), value}}},
        {"no value", {{pathOf({"rooms", "r1"}), nullptr}}},
        {"a path too deep", {{pathOf(std::vector<std::string>(33, "k")), value}}},
    };
    // All cases run against the same server, so the single check of the root after the loop covers
    // every one of them.
    for (const auto& [why, puts] : cases) {
        const auto error = server().update(puts);
        ASSERT_TRUE(error) << why;
        EXPECT_EQ(error->code, static_cast<int>(DatabaseError::InvalidArgument)) << why;
    }
    EXPECT_EQ(server().value(""), nullptr);
}

// Only the chain of commits is tested, not which writer came first, since four threads may run the
// queued writes in any order.
TEST(DatabaseWorldHooksThreadedTest, CommitOrderHoldsWhenWritersRaceOnRealThreads) {
    tandivo::test::TempFolder folder;
    auto world = World::create({.dataFolder = folder.path(), .mode = WorldOptions::Mode::Threaded, .threads = 4});
    auto& server = world->shared<DatabaseServer>();
    // Each write sets a different number, so each one changes the value and gives exactly one
    // change to hear: 400 writes, 400 changes.
    constexpr int kWrites = 400;
    std::mutex mutex;
    // Declared before the observation, as is the mutex, so both still exist when the Subscription
    // is destroyed at the end of the test.
    std::vector<DatabaseCommit::Change> heard;  // guarded by mutex
    auto observed = server.observeCommits("last", [&](const DatabaseCommit& commit) {
        std::lock_guard lock(mutex);
        heard.insert(heard.end(), commit.changes.begin(), commit.changes.end());
    });
    ASSERT_TRUE(observed.ok());
    for (int i = 1; i <= kWrites; ++i) {
        world->globalQueue().async([&server, i] { EXPECT_FALSE(server.setValue("last", i)); });
    }
    // The predicate takes the lock for each look, because the observer may still be adding changes
    // on another thread.
    EXPECT_TRUE(world->waitFor(
        [&] {
            std::lock_guard lock(mutex);
            return heard.size() == kWrites;
        },
        20000));
    std::lock_guard lock(mutex);
    ASSERT_EQ(heard.size(), static_cast<size_t>(kWrites));
    // In commit order each change starts where the one before it ended.
    EXPECT_EQ(heard.front().before, nullptr);
    // If two commits were delivered swapped, the second one's before would not match the first
    // one's after, whatever numbers were written.
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_EQ(heard[i].before, heard[i - 1].after) << "change " << i;
    EXPECT_EQ(heard.back().after, server.value("last"));
}

}  // namespace
}  // namespace platform::cloud
