/*
 * Checks queries that show a window of a location, meaning its children in some order, cut by a
 * range or a limit, from the server's messages up to the events a listener hears. Some tests talk
 * to the server over a recording link: they accept a session, discard what that sent, pass in
 * listens and read the answers. Others go through devices and drain the world after a step before
 * they look at the events. One drives the server's query bookkeeping directly and replays its
 * messages. The tests with random writes use fixed seeds and compare with a window computed afresh
 * from the data after each step.
 */
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/database/database.h"
#include "platform/cloud/database/detail/server_queries.h"
#include "platform/cloud/database/server.h"
#include "platform/cloud/errors.h"
#include "tests/support/json.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

using nlohmann::json;

// The server's end of a link, keeping what the server sends.
struct RecordingLink : DatabaseServerLink {
    // In the order the server queued them, since the last take().
    std::vector<ServerMessage> received;
    void queue(ServerMessage message) override { received.push_back(std::move(message)); }
    // Nothing to do: queue() has already stored the message, and the tests fetch it themselves.
    void announce() override {}
    // Hands out the messages and leaves the list empty in one step, so that the next call returns
    // just what came later.
    std::vector<ServerMessage> take() { return std::exchange(received, {}); }
};

// Pads the number with zeros to six digits so that text order equals number order: 5 gives
// m000005, 99,999 gives m099999 and 100,000 gives m100000. This holds up to 999,999.
std::string messageKey(int index) {
    char key[16];
    std::snprintf(key, sizeof key, "m%06d", index);
    return key;
}

// The timestamp grows with the index, so order by creation is also key order: index 99,900 carries
// 100,900.
json conversationMessage(int index) { return {{"text", "message " + std::to_string(index)}, {"details", {{"timestamp_creation", 1000 + index}}}}; }

// Holds the indexes from 0 to count - 1, which makes count the index of the next new message.
json conversation(int count) {
    json all = json::object();
    for (int i = 0; i < count; ++i) all[messageKey(i)] = conversationMessage(i);
    return all;
}

// Reading and writing are open to anyone, so these rules matter for their index alone: the
// creation time of the messages in any conversation.
const json kIndexedRules = {{"rules",
                             {{".read", true},
                              {".write", true},
                              {"conversations", {{"$cid", {{"messages", {{".indexOn", {"details/timestamp_creation"}}}}}}}}}}};

// The query as it travels in a listen message, the counterpart of orderByChild and limitToLast on
// a device.
json newestByCreation(size_t count) {
    return {{"orderBy", "child"}, {"child", "details/timestamp_creation"}, {"limitLast", count}};
}

// Cuts each path down to its last segment. Without a slash, rfind gives npos, and adding 1 wraps
// to 0, so the whole path is the key.
std::vector<std::string> keysOf(const std::vector<DataMessage::Put>& puts) {
    std::vector<std::string> keys;
    for (const auto& put : puts) keys.push_back(put.path.substr(put.path.rfind('/') + 1));
    return keys;
}

// A query the server's entry for incoming messages is to refuse, and what its error says.
struct RefusedQueryCase {
    const char* what;
    json query;
    // A part of the error text to look for, not the whole of it.
    const char* says;
};

// The devices of this world talk to the server over the JSON wire, so queries and windows also
// pass through their text form.
class DatabaseServerQueryTest : public ::testing::Test {
protected:
    tandivo::test::TestWorld world{{{"database.wire", "json"}}};
    DatabaseServer& server() { return world.world().shared<DatabaseServer>(); }
    DatabaseReference at(Device& device, std::string_view path) { return Database::of(device).reference(path); }

    // Each case's listen, sent over one link, answered by its revocation with a clear error and nothing else;
    // nothing throws. Answers the link, still open.
    std::shared_ptr<RecordingLink> expectRefused(const std::vector<RefusedQueryCase>& cases, uint64_t& session) {
        // Opens a session of its own and hands its number back through the parameter, since the
        // caller may still need the link and has to drop the session.
        auto link = std::make_shared<RecordingLink>();
        session = server().accept(link);
        // Throws away what accepting the session sent, so that the first answer counted belongs to
        // the first case.
        link->take();
        // A new id per case, so that a revocation can be matched to its own listen and not to an
        // earlier one.
        uint64_t listenId = 1;
        for (const auto& c : cases) {
            EXPECT_NO_THROW(server().receive(session, ListenMessage{listenId, "/data", c.query})) << c.what;
            auto answers = link->take();
            EXPECT_EQ(answers.size(), 1u) << c.what;
            // Stays null when nothing came or when the message is of another kind, and the checks
            // below are then skipped. The checks here are EXPECTs because an ASSERT cannot be used
            // in a function that returns a value.
            const auto* revoked = answers.empty() ? nullptr : std::get_if<ListenRevokedMessage>(&answers.front());
            EXPECT_TRUE(revoked) << c.what;
            if (revoked) {
                EXPECT_EQ(revoked->listenId, listenId) << c.what;
                EXPECT_EQ(revoked->error.code, static_cast<int>(DatabaseError::InvalidArgument)) << c.what;
                EXPECT_NE(revoked->error.description.find(c.says), std::string::npos) << c.what << ": " << revoked->error.description;
                // dump() throws on text that is not UTF-8, so this fails if the error repeats the
                // broken bytes of the query.
                EXPECT_NO_THROW(json(revoked->error.description).dump()) << c.what << ": the error's own text is UTF-8";
            }
            ++listenId;
        }
        return link;
    }
};

// The first answer carries the window and not the location, and a later change costs one message
// with what entered and what left.
TEST_F(DatabaseServerQueryTest, ALimitToLast100OnAHundredThousandChildrenSendsTheWindowThenWhatEntersAndLeaves) {
    ASSERT_FALSE(server().setRules(kIndexedRules));
    ASSERT_FALSE(server().setValue("conversations/c1/messages", conversation(100'000)));
    auto link = std::make_shared<RecordingLink>();
    const uint64_t session = server().accept(link);
    link->take();
    server().receive(session, ListenMessage{1, "/conversations/c1/messages", newestByCreation(100)});
    auto first = link->take();
    ASSERT_EQ(first.size(), 1u);
    // Refers into the list taken above, which therefore has to stay alive. std::get throws if the
    // message is of another kind.
    const auto& window = std::get<WindowMessage>(first.front());
    // Marks a full window that replaces what the client held; the update further down is expected
    // without it.
    EXPECT_TRUE(window.first);
    ASSERT_EQ(window.puts().size(), 100u);
    // The indexes run from 0 to 99,999, so the last hundred begin at 99,900.
    EXPECT_EQ(keysOf(window.puts()).front(), messageKey(99'900));
    EXPECT_EQ(keysOf(window.puts()).back(), messageKey(99'999));

    // Its timestamp, 101,000, is the highest so far, so the message enters at the end and the
    // window of 100 has to give up its oldest.
    ASSERT_FALSE(server().setValue("conversations/c1/messages/" + messageKey(100'000), conversationMessage(100'000)));
    auto next = link->take();
    ASSERT_EQ(next.size(), 1u);
    const auto& update = std::get<WindowMessage>(next.front());
    EXPECT_FALSE(update.first);
    EXPECT_EQ(keysOf(update.puts()), std::vector<std::string>{messageKey(100'000)});
    EXPECT_EQ(update.left(), std::vector<std::string>{messageKey(99'900)}) << "the oldest is pushed out";

    // Index 5 is far below the window, and removing it moves nothing in or out.
    ASSERT_FALSE(server().setValue("conversations/c1/messages/" + messageKey(5), nullptr));
    EXPECT_TRUE(link->take().empty()) << "a change outside the window is not sent";
    server().drop(session);
}

// On the in-process link: the JSON wire would only slow the hundred thousand children down.
TEST(DatabaseServerQueryDeviceTest, ADeviceHearsTheWindowAndAPlainListenStillGetsEverything) {
    // A world without the JSON setting, and without the fixture, hence the local helpers below.
    tandivo::test::TestWorld world;
    auto server = [&]() -> DatabaseServer& { return world.world().shared<DatabaseServer>(); };
    auto at = [](Device& device, std::string_view path) { return Database::of(device).reference(path); };
    ASSERT_FALSE(server().setRules(kIndexedRules));
    ASSERT_FALSE(server().setValue("conversations/c1/messages", conversation(100'000)));
    Device& reader = world.device("reader");
    Device& writer = world.device("writer");
    std::vector<std::string> events;
    size_t shown = 0;
    // One query carries three observers, and together they must agree: the children added and
    // removed, and the size of the window as a value.
    auto newest = at(reader, "conversations/c1/messages").orderByChild("details/timestamp_creation").limitToLast(100);
    newest.observe(DatabaseEventType::ChildAdded, [&](const DataSnapshot& s, const auto&) { events.push_back("added " + *s.key()); });
    newest.observe(DatabaseEventType::ChildRemoved, [&](const DataSnapshot& s, const auto&) { events.push_back("removed " + *s.key()); });
    newest.observe(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) { shown = s.childrenCount(); });
    world.drain();
    EXPECT_EQ(events.size(), 100u);
    // The initial children arrive in window order, oldest first.
    EXPECT_EQ(events.front(), "added " + messageKey(99'900));
    EXPECT_EQ(shown, 100u);

    // The reader holds the window, not the location: a plain read cannot be answered from it while offline.
    world.world().setReachable(reader, false);
    size_t offlineWindow = 0;
    // Tells whether the callback ran at all, which a count left at 0 could not tell from an empty
    // answer.
    bool plainAnswered = false;
    newest.observeSingle(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) { offlineWindow = s.childrenCount(); });
    at(reader, "conversations/c1/messages").observeSingle(DatabaseEventType::Value, [&](const DataSnapshot&, const auto&) {
        plainAnswered = true;
    });
    world.drain();
    EXPECT_EQ(offlineWindow, 100u) << "the cache answers the window offline";
    EXPECT_FALSE(plainAnswered);
    // The plain read was left waiting, not failed, and is answered once the reader is reachable
    // again.
    world.world().setReachable(reader, true);
    world.drain();
    EXPECT_TRUE(plainAnswered);

    events.clear();
    at(writer, "conversations/c1/messages/" + messageKey(100'000)).setValue(conversationMessage(100'000));
    world.drain();
    // The removal comes first, so a listener that applies the events one by one does not exceed
    // the limit.
    EXPECT_EQ(events, (std::vector<std::string>{"removed " + messageKey(99'900), "added " + messageKey(100'000)}));
    EXPECT_EQ(shown, 100u);

    // The standing window must not narrow a plain read of the same location: 100,000 messages and
    // the new one are 100,001.
    size_t everything = 0;
    at(reader, "conversations/c1/messages").observeSingle(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) {
        everything = s.childrenCount();
    });
    world.drain();
    EXPECT_EQ(everything, 100'001u);
}

// A location with no children, be it missing, a text or a number, gives a query an empty window,
// reported as null and not as the plain value.
TEST_F(DatabaseServerQueryTest, AWindowOnNothingOrOnAPlainValueAnswersEmptyAndFillsAsChildrenArrive) {
    Device& device = world.device("d");
    for (const json& before : {json(nullptr), json("a plain value"), json(42)}) {
        ASSERT_FALSE(server().setValue("place", before));
        std::vector<std::string> seen;
        auto query = at(device, "place").orderByValue().limitToFirst(2);
        const auto added = query.observe(DatabaseEventType::ChildAdded, [&](const DataSnapshot& s, const auto&) {
            seen.push_back("added " + *s.key());
        });
        const auto value = query.observe(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) {
            seen.push_back("value " + s.value().dump());
        });
        world.drain();
        EXPECT_EQ(seen, std::vector<std::string>{"value null"}) << before;
        seen.clear();
        // By value the order is y 1, z 2, x 3, so the limit of two keeps y and z. The added events
        // come before the value event.
        ASSERT_FALSE(server().setValue("place", {{"x", 3}, {"y", 1}, {"z", 2}}));
        world.drain();
        EXPECT_EQ(seen, (std::vector<std::string>{"added y", "added z", R"(value {"y":1,"z":2})"})) << before;
        // The callbacks write into this round's list, which ends with the round, so they must be
        // gone before the next round writes to the location.
        query.removeObserver(added);
        query.removeObserver(value);
        world.drain();
    }
}

// The writer's own window shows its writes at once, from its pending writes, and the echo raises nothing more;
// a write the rules refuse is taken back out of the window.
TEST_F(DatabaseServerQueryTest, TheWritersWindowShowsItsWritesAtOnceAndUndoesARefusedOne) {
    // Scores below 100 may be written, so the 500 further down is the write the rules refuse.
    ASSERT_FALSE(server().setRules(json{{"rules", {{"scores", {{".read", true}, {"$name", {{".write", "newData.val() < 100"}}}}}}}}));
    ASSERT_FALSE(server().setValue("scores", {{"ann", 5}, {"bob", 3}, {"cid", 9}}));
    Device& device = world.device("d");
    std::vector<std::string> seen;
    auto top2 = at(device, "scores").orderByValue().limitToLast(2);
    top2.observe(DatabaseEventType::ChildAdded, [&](const DataSnapshot& s, const auto&) { seen.push_back("added " + *s.key()); });
    top2.observe(DatabaseEventType::ChildRemoved, [&](const DataSnapshot& s, const auto&) { seen.push_back("removed " + *s.key()); });
    world.drain();
    // By value bob 3, ann 5, cid 9: the last two are ann and cid, reported in that order.
    EXPECT_EQ(seen, (std::vector<std::string>{"added ann", "added cid"}));

    struct Case {
        const char* what;
        json score;
        std::vector<std::string> events;
    };
    // The cases build on each other. With dan at 7 the window is dan and cid, and ann leaves. With
    // eve at 500 it is cid and eve until the refusal restores dan and cid. Fay's 1 ranks below
    // both.
    const Case cases[] = {
        {"a score that enters", 7, {"removed ann", "added dan"}},
        {"a refused score shows, then goes", 500, {"removed dan", "added eve", "removed eve", "added dan"}},
        {"a score below the window", 1, {}},
    };
    // The writer of case i, in the order of the cases above.
    const char* names[] = {"dan", "eve", "fay"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        seen.clear();
        at(device, std::string("scores/") + names[i]).setValue(cases[i].score);
        world.drain();
        EXPECT_EQ(seen, cases[i].events) << cases[i].what;
    }
    // Fay is stored although she never entered the window, and nothing of eve is left.
    EXPECT_EQ(server().value("scores"), json::parse(R"({"ann":5,"bob":3,"cid":9,"dan":7,"fay":1})"));
}

// Children that left a window stay in the reader's cache; the window's events and its value follow what the
// server's window holds, never a stale cached child, also when a child of the window goes and one comes back.
TEST_F(DatabaseServerQueryTest, AStandingWindowShowsOnlyWhatTheServersWindowHolds) {
    ASSERT_FALSE(server().setValue("scores", {{"a", 1}, {"b", 2}, {"c", 3}}));
    Device& reader = world.device("reader");
    Device& writer = world.device("writer");
    std::vector<std::string> seen;
    // Overwritten by each value event, so it keeps the last window reported even when a step
    // raises no event.
    json value;
    auto top2 = at(reader, "scores").orderByValue().limitToLast(2);
    top2.observe(DatabaseEventType::ChildAdded, [&](const DataSnapshot& s, const auto&) { seen.push_back("added " + *s.key()); });
    top2.observe(DatabaseEventType::ChildRemoved, [&](const DataSnapshot& s, const auto&) { seen.push_back("removed " + *s.key()); });
    top2.observe(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) { value = s.value(); });
    world.drain();
    EXPECT_EQ(value, json::parse(R"({"b":2,"c":3})"));

    struct Case {
        const char* what;
        const char* key;
        json score;
        // What the step must raise, in order. An empty list means the reader hears nothing.
        std::vector<std::string> events;
        json shown;
    };
    // Each step works on the data the earlier ones left. Deleting e leaves a 1, b 2 and d 4, so b
    // returns; a cached c 3 would wrongly rank above it. Then a at 10 passes d and pushes b out
    // again, and b at 0 stays outside.
    const Case cases[] = {
        {"a child enters and pushes one out", "d", 4, {"removed b", "added d"}, json::parse(R"({"c":3,"d":4})")},
        {"another one", "e", 5, {"removed c", "added e"}, json::parse(R"({"d":4,"e":5})")},
        {"a child that left is deleted: the reader's cache still holds it", "c", nullptr, {}, json::parse(R"({"d":4,"e":5})")},
        {"a child of the window goes: the server's next one comes back, not the stale one", "e", nullptr, {"removed e", "added b"},
         json::parse(R"({"b":2,"d":4})")},
        {"a child that left long ago comes back with a new value", "a", 10, {"removed b", "added a"}, json::parse(R"({"a":10,"d":4})")},
        {"a change outside the window", "b", 0, {}, json::parse(R"({"a":10,"d":4})")},
    };
    for (const auto& step : cases) {
        seen.clear();
        at(writer, std::string("scores/") + step.key).setValue(step.score);
        world.drain();
        EXPECT_EQ(seen, step.events) << step.what;
        // Checked after silent steps too, when the value has to stay that of the step before.
        EXPECT_EQ(value, step.shown) << step.what;
    }
    json once;
    // A single read beside the standing observers has to give the same window, again without the
    // children that left it.
    top2.observeSingle(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) { once = s.value(); });
    world.drain();
    EXPECT_EQ(once, json::parse(R"({"a":10,"d":4})"));
}

// The server answers a malformed query by revoking the listen, while a device turns down a limit
// of 0 by itself through the cancel callback.
TEST_F(DatabaseServerQueryTest, QueriesThatDoNotParseAreRefusedWithAClearError) {
    uint64_t session = 0;
    // The link is not needed here, just the session number, so that the session can be dropped.
    expectRefused({{"a limit of 0", {{"limitFirst", 0}}, "limitFirst must be a whole number of at least 1"},
                   {"a negative limit", {{"limitLast", -3}}, "limitLast must be a whole number of at least 1"},
                   {"a limit that is not a number", {{"limitLast", "ten"}}, "limitLast must be a whole number of at least 1"},
                   {"two limits", {{"limitFirst", 1}, {"limitLast", 1}}, "one limit at most"},
                   {"an unknown order", {{"orderBy", "size"}}, "unknown order"},
                   {"an empty child to order by", {{"orderBy", "child"}, {"child", ""}}, "empty child path"},
                   {"a key range of numbers", {{"orderBy", "key"}, {"start", {{"value", 3}}}}, "a range of keys takes one text bound"},
                   {"not an object", json::array({1}), "expected an object"}},
                  session);
    server().drop(session);

    // The client refuses the same before anything is sent, and the listener hears it once.
    Device& device = world.device("d");
    std::vector<std::string> cancels;
    auto cancel = [&](const Error& error) { cancels.push_back(error.description); };
    // The expected wording differs from the server's, which shows that the refusal was made on the
    // client.
    at(device, "data").limitToLast(0).observe(DatabaseEventType::Value, [](const DataSnapshot&, const auto&) {}, cancel);
    world.drain();
    // Asserted before the text is read, because front() on an empty list is undefined.
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_NE(cancels.front().find("one limit of at least 1"), std::string::npos) << cancels.front();
}

// Text that is not UTF-8 anywhere in a listen's query: the message is refused with a clear error, nothing
// throws, and no part of the listen stays behind to hear later writes.
TEST_F(DatabaseServerQueryTest, AQueryWithTextThatIsNotUtf8IsRefusedAndLeavesNoListen) {
    // The byte C3 opens a two-byte UTF-8 sequence, and here the text ends before the second byte.
    const std::string notUtf8 = "caf\xC3";
    uint64_t session = 0;
    // Keeps the link, so that a listen left behind could still be heard on it after the refusals.
    auto link = expectRefused(
        {{"a limit", {{"limitLast", notUtf8}}, "limitLast must be a whole number of at least 1"},
         {"a start's tie-break key", {{"orderBy", "value"}, {"start", {{"value", 3}, {"key", notUtf8}}}}, "bad start: its key is not UTF-8"},
         {"an end's tie-break key",
          {{"orderBy", "child"}, {"child", "score"}, {"end", {{"value", "b"}, {"key", notUtf8}}}, {"limitFirst", 2}},
          "bad end: its key is not UTF-8"},
         {"a bound's value", {{"orderBy", "value"}, {"start", {{"value", notUtf8}}}}, "bad start"},
         {"an unknown order", {{"orderBy", notUtf8}}, "unknown order"}},
        session);
    // The refused listens were on /data, so any that had survived would now send its window.
    ASSERT_FALSE(server().setValue("data", {{"a", {{"score", 1}}}, {"b", {{"score", 2}}}}));
    EXPECT_TRUE(link->take().empty()) << "no listen was kept";
    server().drop(session);
}

// The stored window answers the same query after a restart without a server, but must not pass for
// the whole location.
TEST_F(DatabaseServerQueryTest, WindowsPersistAndAnswerOfflineAfterARestart) {
    ASSERT_FALSE(server().setValue("scores", {{"ann", 5}, {"bob", 3}, {"cid", 9}, {"dan", 1}}));
    {
        // This reference belongs to the first run and ends with the block, since dropDevice takes
        // the device away.
        Device& phone = world.device("phone");
        // Turned on before the observe, so that the window is kept beyond the life of the device.
        ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
        at(phone, "scores").orderByValue().limitToLast(2).observe(DatabaseEventType::Value, [](const DataSnapshot&, const auto&) {});
        world.drain();
        world.dropDevice("phone");
    }
    // The same name again, which is how the second run finds what the first one stored.
    Device& phone = world.device("phone");
    // Cut off before anything is asked, so an answer can come just from the stored window.
    world.world().setReachable(phone, false);
    ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
    std::vector<std::string> seen;
    at(phone, "scores").orderByValue().limitToLast(2).observeSingle(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) {
        seen.push_back(s.value().dump());
    });
    at(phone, "scores").observeSingle(DatabaseEventType::Value, [&](const DataSnapshot& s, const auto&) {
        seen.push_back("whole " + s.value().dump());
    });
    world.drain();
    // By value the order is dan 1, bob 3, ann 5, cid 9, so the last two are ann and cid. No
    // "whole" line may appear, as that read stays unanswered.
    EXPECT_EQ(seen, std::vector<std::string>{R"({"ann":5,"cid":9})"}) << "the location itself was never held whole";
}

// The server's windows against the window computed from scratch, under random writes: children, whole locations
// and ancestors, with indexed, key-ordered and unindexed queries. The client side is replayed from the messages.
// A second session joins the first query's window midway, and the first session then leaves it.
TEST(DatabaseServerQueriesTest, WindowsFollowRandomWritesExactly) {
    // Works on the query bookkeeping alone, with no server or link: the messages it returns or
    // sends are replayed onto sets of keys.
    const DatabasePath location = *DatabasePath::parse("rooms/r1/items").value;
    auto spec = [](const json& query) { return *QueryParams::fromJson(query).value; };
    // Listen id i + 1 belongs to the query at position i, and the check at the end of each step
    // relies on this to find the query again.
    const std::vector<QueryParams> specs = {
        spec({{"orderBy", "child"}, {"child", "meta/rank"}, {"limitLast", 4}}),
        spec({{"orderBy", "child"}, {"child", "meta/rank"}, {"limitFirst", 3}, {"start", {{"value", 10}}}}),
        spec({{"orderBy", "child"}, {"child", "meta/rank"}, {"start", {{"value", 5}}}, {"end", {{"value", 20}, {"key", "c7"}}}}),
        spec({{"orderBy", "child"}, {"child", "other"}, {"limitLast", 3}}),  // not indexed
        spec({{"orderBy", "value"}, {"limitFirst", 5}}),                     // indexed on .value
        spec({{"orderBy", "key"}, {"limitLast", 5}, {"end", {{"value", "c5"}}}}),
        spec({{"orderBy", "key"}, {"start", {{"value", "c12"}}}, {"limitFirst", 2}}),
    };
    DatabaseServerQueries queries;
    NodePtr root = Node::null();
    // One index entry covers meta/rank and .value for the items of any room. The query on "other"
    // has none and must give the same results.
    queries.setIndexes({RuleIndex{{"rooms", "$rid", "items"}, {"meta/rank", ".value"}}}, root);
    using Listen = std::pair<uint64_t, uint64_t>;  // session, listen id
    std::map<Listen, std::set<std::string>> replicas;  // the keys each listen's client holds
    // Decides which listens are compared, and turns a message for a listen that has ended into a
    // failure.
    std::set<Listen> listening;
    auto replay = [&](uint64_t session, const WindowMessage& message) {
        ASSERT_TRUE(listening.contains({session, message.listenId})) << "a message for a listen that ended";
        auto& keys = replicas[{session, message.listenId}];
        // A first message replaces the client's state, so old keys are dropped before its children
        // go in.
        if (message.first) keys.clear();
        for (const auto& key : message.left()) keys.erase(key);
        for (const auto& key : keysOf(message.puts())) keys.insert(key);
    };
    // The listen is marked as active before its first window is replayed, because replay refuses
    // messages for unknown listens.
    auto listen = [&](Listen id, const QueryParams& query) {
        listening.insert(id);
        replay(id.first, queries.listen(id.first, id.second, location, query, root));
    };
    for (size_t i = 0; i < specs.size(); ++i) listen({1, i + 1}, specs[i]);

    std::mt19937 random(7);
    // One case in six gives null, one a bare number and the other four an object. Bare numbers
    // have no meta/rank, and objects have no plain value to order by, so queries also meet
    // children without their sort value.
    auto randomChild = [&]() -> json {
        switch (random() % 6) {
        case 0: return nullptr;
        case 1: return static_cast<int>(random() % 30);
        default: return {{"meta", {{"rank", static_cast<int>(random() % 30)}}}, {"other", static_cast<int>(random() % 10)}};
        }
    };
    for (int step = 0; step < 1500; ++step) {
        // Session 2 takes the same query midway and must begin with the window as it stands now,
        // not with what session 1 was sent at the start.
        if (step == 500) listen({2, 1}, specs[0]);
        if (step == 1000) {
            // Session 1 leaves while session 2 stays on the same query, so ending one listen must
            // not end the other's updates.
            queries.unlisten(1, 1);
            listening.erase({1, 1});
        }
        NodePuts puts;
        // One step in twenty replaces the location, one its parent, and the other eighteen change
        // a few children.
        const int kind = static_cast<int>(random() % 20);
        if (kind == 0) {  // the whole location at once
            json all = json::object();
            for (int k = 0; k < 12; ++k) all["c" + std::to_string(random() % 25)] = randomChild();
            puts.emplace_back(location, *Node::fromJson(all, 0).value);
        } else if (kind == 1) {  // an ancestor
            // Replaces the parent whole: just c1 survives, or nothing when the random child is
            // null.
            puts.emplace_back(location.parent(), *Node::fromJson({{"items", {{"c1", randomChild()}}}}, 0).value);
        } else {  // a few children in one change, some deeper than the child itself
            // The number of changes is drawn once, from 1 to 3.
            for (int k = 0, count = 1 + static_cast<int>(random() % 3); k < count; ++k) {
                DatabasePath path = location.child("c" + std::to_string(random() % 25));
                // A deeper put is added even if the same child was already written in this change.
                // A whole child is added just when no earlier put overlaps it, so a put never
                // wipes out one before it.
                if (random() % 3 == 0) {
                    puts.emplace_back(path.child("meta").child("rank"), *Node::fromJson(static_cast<int>(random() % 30), 0).value);
                } else if (std::none_of(puts.begin(), puts.end(), [&](const auto& put) { return put.first.contains(path) || path.contains(put.first); })) {
                    puts.emplace_back(path, *Node::fromJson(randomChild(), 0).value);
                }
            }
        }
        // Builds the new tree beside the old one, because committed() is given both.
        const NodePtr after = applyPuts(root, puts);
        queries.committed(root, after, puts, [&](uint64_t session, WindowMessage message) { replay(session, message); });
        root = after;
        for (const auto& id : listening) {
            const QueryParams& query = specs[id.second - 1];
            std::set<std::string> expected;
            // The reference result: the query run over the full data, with no use of earlier
            // windows.
            for (const auto& [key, child] : query.window(nodeAt(root, location))) expected.insert(key);
            // Compares the keys held, not their order or their values.
            ASSERT_EQ(replicas[id], expected) << query.identifier() << " for session " << id.first << " after step " << step;
        }
    }
}

// An index belongs to the location its rule names, with $cid matching any conversation, and not to
// the locations above it.
TEST(DatabaseRulesIndexTest, IndexesAreReadPerLocationAndBadOnesRefused) {
    // The fields may be given as a list or as a single text, and .value stands for the child's own
    // value.
    auto rules = RuleSet::parse(json{{"rules",
                                      {{"users_search", {{".indexOn", {"lastname", "city"}}}},
                                       {"conversations", {{"$cid", {{"messages", {{".indexOn", "details/timestamp_creation"}}}}}}},
                                       {"scores", {{".indexOn", ".value"}}}}}});
    ASSERT_TRUE(rules.ok()) << rules.error->text();
    struct Case {
        std::vector<std::string> path;
        std::vector<std::string> indexed;
    };
    const Case cases[] = {
        {{"users_search"}, {"lastname", "city"}},
        {{"conversations", "c1", "messages"}, {"details/timestamp_creation"}},
        {{"conversations", "c2", "messages"}, {"details/timestamp_creation"}},
        {{"conversations", "c1"}, {}},
        {{"scores"}, {".value"}},
        {{"nowhere", "at", "all"}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(rules.value->indexedOn(c.path), c.indexed) << ::testing::PrintToString(c.path);
    // Counts locations and not fields: users_search has two fields but is one index.
    EXPECT_EQ(rules.value->indexes().size(), 3u);

    // Refused are a number in place of text, a dot inside a name, a number in the list, an empty
    // name and a path with a $ variable.
    for (const json& bad : {json(5), json::array({"a.b"}), json::array({1}), json::array({""}), json("x/$y")}) {
        auto parsed = RuleSet::parse(json{{"rules", {{"list", {{".indexOn", bad}}}}}});
        ASSERT_FALSE(parsed.ok()) << bad;
        // The error has to say where in the rules the bad entry stands.
        EXPECT_NE(parsed.error->description.find("/list/.indexOn"), std::string::npos) << parsed.error->description;
    }
}

// A listener that applies each child event as it arrives (takes the child out, puts an added or changed one
// right after the sibling named, first when none) holds the server's window after every update, however many
// children one update moves in, out and within a limited window.
TEST_F(DatabaseServerQueryTest, AListenerApplyingEachEventAsItComesHoldsTheServersWindowUnderRandomUpdates) {
    // One end of the order and a limit. The items stay on the server between the cases, so the
    // second starts from what the first left.
    struct Case {
        const char* what;
        bool first;
        size_t limit;
    };
    for (const Case c : {Case{"the first four by rank", true, 4}, Case{"the last three by rank", false, 3}}) {
        SCOPED_TRACE(c.what);
        const std::string readerName = std::string("reader of ") + c.what;
        Device& reader = world.device(readerName);
        const auto byRank = at(reader, "items").orderByChild("rank");
        const auto window = c.first ? byRank.limitToFirst(c.limit) : byRank.limitToLast(c.limit);
        std::vector<std::string> shown;
        // A failure noted inside a callback, where an ASSERT would leave just the callback. It is
        // checked in the test body after each drain.
        std::string fault;
        const auto put = [&](const DataSnapshot& child, const std::optional<std::string>& previous) {
            // A changed child is already in the list and may have moved, so it is taken out before
            // its new place is looked up.
            std::erase(shown, *child.key());
            auto at = shown.begin();
            if (previous) {
                // The sibling must be shown already when the event arrives. If it is not, the
                // fault is noted and the child stays out.
                at = std::find(shown.begin(), shown.end(), *previous);
                if (at == shown.end()) {
                    fault = *child.key() + " named " + *previous + ", which is not shown";
                    return;
                }
                // Steps past the sibling, because insert puts the child before the position given.
                ++at;
            }
            shown.insert(at, *child.key());
        };
        window.observe(DatabaseEventType::ChildAdded, put);
        // A move within the window arrives as a change, so it is applied just like an addition.
        window.observe(DatabaseEventType::ChildChanged, put);
        window.observe(DatabaseEventType::ChildRemoved, [&](const DataSnapshot& child, const auto&) { std::erase(shown, *child.key()); });

        std::mt19937 random(7);
        for (int step = 0; step < 300; ++step) {
            json changes = json::object();
            // Runs until the drawn number of different keys is reached, since a repeated key adds
            // none. At most 4 are needed out of 12, so the loop ends.
            for (size_t count = 1 + random() % 4; changes.size() < count;) {
                // Gives c10 to c21, alike in length, so that plain text order serves as the
                // tie-break below.
                const std::string key = "c" + std::to_string(10 + random() % 12);
                changes[key] = random() % 4 == 0 ? json(nullptr) : json{{"rank", static_cast<int>(random() % 30)}};
            }
            // The children change in a single update, so one window message may carry several
            // entering and leaving at once.
            ASSERT_FALSE(server().update("items", changes));
            world.drain();
            // Checked before the lists are compared, as it names the event that went wrong.
            ASSERT_EQ(fault, "") << "step " << step;

            // The server's window: its children by rank, ties by key (all keys alike in length), cut to the limit.
            std::vector<std::pair<int, std::string>> ranked;
            const json items = server().value("items");
            // When the last child is removed the location is null, and the expected window is
            // empty.
            if (items.is_object()) {
                for (const auto& [key, child] : items.items()) ranked.emplace_back(child["rank"].get<int>(), key);
            }
            // Pairs compare by rank first and then by key, which is the order of the query.
            std::sort(ranked.begin(), ranked.end());
            const size_t count = std::min(c.limit, ranked.size());
            std::vector<std::string> expected;
            // For the last ones it starts at size - count: with 7 children and a limit of 3 it
            // takes positions 4, 5 and 6. With fewer children than the limit it takes them all.
            for (size_t i = c.first ? 0 : ranked.size() - count; expected.size() < count; ++i) expected.push_back(ranked[i].second);
            ASSERT_EQ(shown, expected) << "step " << step << ": " << changes.dump();
        }
        world.dropDevice(readerName);  // its listeners write into this case's list
    }
}

}  // namespace
}  // namespace platform::cloud
