#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/errors.h"
#include "tests/platform/cloud/database/database_fixture.h"
#include "tests/support/json.h"

namespace platform::cloud {
namespace {

using nlohmann::json;
using test::DatabaseClientTest;
using test::Recorder;

TEST_F(DatabaseClientTest, LocalWritesShowAtOnceAndTheirEchoRaisesNothing) {
    at(a, "rooms/r1").observe(DatabaseEventType::Value, recorder.on("value"));
    at(a, "rooms/r1").observe(DatabaseEventType::ChildAdded, recorder.on("added"));
    at(a, "rooms/r1").observe(DatabaseEventType::ChildChanged, recorder.on("changed"));
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"value r1 null"});

    at(a, "rooms/r1/title").setValue("Hello", recorder.done("set title"));
    at(a, "rooms/r1/title").setValue("Hello again", recorder.done("set again"));
    EXPECT_TRUE(recorder.lines.empty()) << "nothing runs inside the call";
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{
                                   R"(added title "Hello")", R"(value r1 {"title":"Hello"})",
                                   R"(changed title "Hello again")", R"(value r1 {"title":"Hello again"})",
                                   "set title done", "set again done"}));
    EXPECT_EQ(server().value("rooms/r1/title"), "Hello again");
}

TEST_F(DatabaseClientTest, AnotherDeviceSeesTheWriteWithPreviousSiblingKeys) {
    at(b, "chat").observe(DatabaseEventType::ChildAdded, recorder.on("b added"));
    at(b, "chat").observe(DatabaseEventType::ChildRemoved, recorder.on("b removed"));
    world.drain();
    at(a, "chat").updateChildValues({{"m2", "two"}, {"m10", "ten"}, {"2", "int two"}, {"10", "int ten"}});
    world.drain();
    at(a, "chat/1").setValue("int one");
    world.drain();
    at(a, "chat/m2").removeValue();
    world.drain();
    // Integer-like keys first, by number; then the others by their text.
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(b added 2 "int two")", R"(b added 10 "int ten" after 2)",
                                                         R"(b added m10 "ten" after 10)", R"(b added m2 "two" after m10)",
                                                         R"(b added 1 "int one")", R"(b removed m2 "two")"}));
}

TEST_F(DatabaseClientTest, MultiPathUpdateIsOneChangeWithPlaceholdersResolved) {
    EXPECT_FALSE(server().setValue("users/u1", {{"name", "Ann"}, {"count", 1}}));
    at(b, "users").observe(DatabaseEventType::Value, recorder.on("b users"));
    at(b, "feed").observe(DatabaseEventType::Value, recorder.on("b feed"));
    world.drain();
    recorder.take();
    world.advance(5000);
    const int64_t writeTime = world.world().nowMs();
    Recorder writer;
    at(a, "").updateChildValues({{"users/u1/count", 2},
                                 {"users/u1/seen", {{".sv", "timestamp"}}},
                                 {"feed/p1", {{"by", "u1"}, {"at", {{".sv", "timestamp"}}}}}},
                                writer.done("update"));
    world.drain();
    EXPECT_EQ(writer.take(), std::vector<std::string>{"update done"});
    const auto lines = recorder.take();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    const json users = {{"u1", {{"count", 2}, {"name", "Ann"}, {"seen", writeTime}}}};
    const json feed = {{"p1", {{"at", writeTime}, {"by", "u1"}}}};
    EXPECT_EQ(lines[0], "b feed feed " + feed.dump());
    EXPECT_EQ(lines[1], "b users users " + users.dump());
}

TEST_F(DatabaseClientTest, PlaceholderShowsTheDeviceEstimateUntilTheServerValueArrives) {
    a.setClockSkew(-60000);  // the phone's clock is a minute slow
    at(a, "").observe(DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) {});
    world.drain();  // connected: the client now knows the server's offset
    std::vector<int64_t> seen;
    at(a, "presence/u1").observe(DatabaseEventType::Value, [&](const DataSnapshot& snapshot, const std::optional<std::string>&) {
        if (snapshot.exists()) seen.push_back(snapshot.value().get<int64_t>());
    });
    world.advance(1000);
    at(a, "presence/u1").setValue({{".sv", "timestamp"}});
    const int64_t estimate = world.world().nowMs();
    world.advance(7);  // the write reaches the server a little later
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), estimate);
    EXPECT_EQ(server().value("presence/u1").get<int64_t>(), seen.back());
}

// Over the in-process link the server takes the client's resolved write: a placeholder written offline is
// still the time the write reaches the server, not the time it was made.
TEST(DatabaseInProcessLinkTest, APlaceholderWrittenOfflineIsStampedWhenTheWriteArrives) {
    tandivo::test::TestWorld world;
    Device& phone = world.device("phone");
    world.world().setReachable(phone, false);
    const int64_t made = world.world().nowMs();
    Database::of(phone).reference("presence/u1").setValue({{".sv", "timestamp"}});
    world.drain();
    world.advance(60000);
    world.world().setReachable(phone, true);
    world.drain();
    const auto stamped = world.world().shared<DatabaseServer>().value("presence/u1");
    ASSERT_TRUE(stamped.is_number_integer()) << stamped;
    EXPECT_GE(stamped.get<int64_t>(), made + 60000) << "a minute after it was made";
}

TEST_F(DatabaseClientTest, NoCallbackRunsInsideTheCall) {
    EXPECT_FALSE(server().setRules(json{{"rules", {{"open", {{".read", true}, {".write", true}}}}}}));
    struct Case {
        const char* what;
        std::function<void(Recorder&)> act;
    };
    const Case cases[] = {
        {"listen", [&](Recorder& r) { at(a, "open/x").observe(DatabaseEventType::Value, r.on("v")); }},
        {"single read", [&](Recorder& r) { at(a, "open/x").observeSingle(DatabaseEventType::Value, r.on("v")); }},
        {"set", [&](Recorder& r) { at(a, "open/y").setValue(1, r.done("set")); }},
        {"refused set", [&](Recorder& r) { at(a, "closed").setValue(1, r.done("set")); }},
        {"bad value", [&](Recorder& r) { at(a, "open/y").setValue({{"a/b", 1}}, r.done("set")); }},
        {"bad path", [&](Recorder& r) { at(a, "open").child("a#b").setValue(1, r.done("set")); }},
        {"update", [&](Recorder& r) { at(a, "open").updateChildValues({{"p", 1}}, r.done("update")); }},
        {"on disconnect", [&](Recorder& r) { at(a, "open/z").onDisconnectRemoveValue(r.done("od")); }},
        {"transaction", [&](Recorder& r) {
             at(a, "open/n").runTransaction([](const json& v) { return json(v.is_null() ? 1 : v.get<int>() + 1); },
                                            [&r](const OptionalError&, bool, const DataSnapshot&) { r.lines.push_back("tx"); });
         }},
        {"invalid query", [&](Recorder& r) { at(a, "open").limitToFirst(0).observe(DatabaseEventType::Value, r.on("v"), r.cancelled("q")); }},
        {"connected flag", [&](Recorder& r) { at(a, ".info/connected").observe(DatabaseEventType::Value, r.on("c")); }},
    };
    for (const auto& c : cases) {
        Recorder local;
        c.act(local);
        EXPECT_TRUE(local.lines.empty()) << c.what;
        world.drain();
        EXPECT_FALSE(local.lines.empty()) << c.what << " never answered";
    }
}

TEST_F(DatabaseClientTest, BadKeysRefuseTheWholeWrite) {
    EXPECT_FALSE(server().setValue("data", {{"keep", 1}}));
    at(a, "data").observe(DatabaseEventType::Value, recorder.on("value"));
    world.drain();
    recorder.take();
    const std::string longKey(769, 'k');
    struct Case {
        const char* what;
        json update;
    };
    const Case cases[] = {
        {"a dot in a nested key", {{"ok", 1}, {"bad", {{"a.b", 1}}}}},
        {"a hash", {{"ok", 1}, {"a#b", 1}}},
        {"a dollar", {{"ok", 1}, {"$x", 1}}},
        {"brackets", {{"ok", 1}, {"x", {{"[0]", 1}}}}},
        {"a control character", {{"ok", 1}, {"x", {{"tab\there", 1}}}}},
        {"an empty key", {{"ok", 1}, {"x", {{"", 1}}}}},
        {"a key over 768 bytes", {{"ok", 1}, {"x", {{longKey, 1}}}}},
        {"overlapping paths", {{"ok", 1}, {"ok/deeper", 2}}},
        {"an unknown placeholder", {{"ok", {{".sv", "increment"}}}}},
    };
    for (const auto& c : cases) {
        at(a, "data").updateChildValues(c.update, recorder.done(c.what));
        world.drain();
        EXPECT_EQ(recorder.take(), std::vector<std::string>{std::string(c.what) + " failed 3"});
    }
    EXPECT_EQ(server().value("data"), json::parse(R"({"keep":1})"));
}

TEST_F(DatabaseClientTest, LimitedQueryReportsChildrenEnteringAndLeaving) {
    EXPECT_FALSE(server().setValue("scores", {{"ann", 5}, {"bob", 3}, {"cid", 9}}));
    auto top2 = at(b, "scores").orderByValue().limitToLast(2);
    top2.observe(DatabaseEventType::ChildAdded, recorder.on("added"));
    top2.observe(DatabaseEventType::ChildRemoved, recorder.on("removed"));
    top2.observe(DatabaseEventType::ChildChanged, recorder.on("changed"));
    top2.observe(DatabaseEventType::Value, recorder.on("value"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"added ann 5", "added cid 9 after ann", R"(value scores {"ann":5,"cid":9})"}));

    at(a, "scores/bob").setValue(7);  // enters, pushing ann out
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed ann 5", "added bob 7", R"(value scores {"bob":7,"cid":9})"}));

    at(a, "scores/cid").removeValue();  // leaves, letting ann back in
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"removed cid 9", "added ann 5", R"(value scores {"ann":5,"bob":7})"}));

    at(a, "scores/ann").setValue(6);  // changes inside the window
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"changed ann 6", R"(value scores {"ann":6,"bob":7})"}));
}

TEST_F(DatabaseClientTest, RemovedListenerGetsNothingMoreEvenWhenAlreadyQueued) {
    auto ref = at(a, "items");
    const auto handle = ref.orderByChild("rank").limitToFirst(5).observe(DatabaseEventType::ChildAdded, recorder.on("added"));
    world.drain();
    ref.child("i1").setValue({{"rank", 1}});  // queues a child-added for the listener
    ref.removeObserver(handle);               // removed through the plain reference of the location
    world.drain();
    ref.child("i2").setValue({{"rank", 2}});
    world.drain();
    EXPECT_TRUE(recorder.lines.empty()) << ::testing::PrintToString(recorder.lines);
}

TEST_F(DatabaseClientTest, SingleReadAnswersOnceFromTheServer) {
    EXPECT_FALSE(server().setValue("public/APP_MIN_VERSION_ALLOWED", 104));
    at(a, "public/APP_MIN_VERSION_ALLOWED").observeSingle(DatabaseEventType::Value, recorder.on("read"));
    world.drain();
    EXPECT_FALSE(server().setValue("public/APP_MIN_VERSION_ALLOWED", 106));
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"read APP_MIN_VERSION_ALLOWED 104"});
}

TEST_F(DatabaseClientTest, TransactionsFromTwoDevicesConflictAndAllCommit) {
    int steps = 0;
    int committed = 0;
    auto increment = [&](const json& current) -> std::optional<json> {
        ++steps;
        return current.is_null() ? 1 : current.get<int>() + 1;
    };
    auto counted = [&](const OptionalError& error, bool didCommit, const DataSnapshot&) {
        EXPECT_FALSE(error) << error->text();
        committed += didCommit ? 1 : 0;
    };
    for (int i = 0; i < 100; ++i) {
        at(a, "counters/likes").runTransaction(increment, counted);
        at(b, "counters/likes").runTransaction(increment, counted);
    }
    world.drain();
    EXPECT_EQ(committed, 200);
    EXPECT_EQ(server().value("counters/likes"), 200);
    EXPECT_GT(steps, 200) << "both devices must have raced for the same value at least once";
}

TEST_F(DatabaseClientTest, AWriteWhoseAnswerWasLostInACutIsNotAppliedTwice) {
    int committed = 0;
    at(a, "counters/views").runTransaction([](const json& v) { return json(v.is_null() ? 1 : v.get<int>() + 1); },
                                           [&](const OptionalError& error, bool didCommit, const DataSnapshot&) {
                                               EXPECT_FALSE(error);
                                               committed += didCommit;
                                           });
    // The server commits, and the link drops before its answer reaches the Device.
    ASSERT_TRUE(world.waitFor([&] { return server().value("counters/views") == 1; }));
    world.world().setReachable(a, false);
    world.drain();
    world.world().setReachable(a, true);
    world.drain();
    EXPECT_EQ(server().value("counters/views"), 1);
    EXPECT_EQ(committed, 1);
}

TEST_F(DatabaseClientTest, TransactionAbortsOnASetAndOnItsOwnRequest) {
    std::vector<std::string> outcomes;
    auto outcome = [&](const std::string& label) {
        return [&outcomes, label](const OptionalError& error, bool committed, const DataSnapshot& snapshot) {
            outcomes.push_back(label + (committed ? " committed " : " not committed ") + (error ? std::to_string(error->code) : "-") +
                               " " + snapshot.value().dump());
        };
    };
    at(a, "n").runTransaction([](const json&) { return json(1); }, outcome("first"));
    at(a, "n").setValue(5);  // a set on the location aborts the transaction that has not committed
    at(a, "n").runTransaction([](const json&) -> std::optional<json> { return std::nullopt; }, outcome("second"));
    world.drain();
    EXPECT_EQ(outcomes, (std::vector<std::string>{"first not committed 4 5", "second not committed - 5"}));
    EXPECT_EQ(server().value("n"), 5);
}

TEST_F(DatabaseClientTest, CuttingTheLinkRunsOnDisconnectWritesAndOfflineWritesFollowInOrder) {
    std::vector<bool> connected;
    at(a, ".info/connected").observe(DatabaseEventType::Value, [&](const DataSnapshot& s, const std::optional<std::string>&) {
        connected.push_back(s.value().get<bool>());
    });
    auto mine = at(a, "presence/u1/connections").childByAutoId();
    mine.setValue(true);
    mine.onDisconnectRemoveValue();
    at(a, "presence/u1/lastOnline").onDisconnectSetValue({{".sv", "timestamp"}});
    at(b, "presence/u1").observe(DatabaseEventType::Value, recorder.on("b presence"));
    world.drain();
    EXPECT_EQ(connected, (std::vector<bool>{false, true}));
    recorder.take();

    world.advance(1000);
    world.world().setReachable(a, false);
    const int64_t cutTime = world.world().nowMs();
    at(a, "log/1").setValue("written offline first");
    at(a, "log/2").setValue("written offline second");
    at(a, "log/1").setValue("written offline third");
    world.drain();
    const json lastOnline = {{"lastOnline", cutTime}};
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"b presence u1 " + lastOnline.dump()});
    EXPECT_EQ(connected, (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(server().value("log").is_null());

    at(b, "log").observe(DatabaseEventType::ChildAdded, recorder.on("b log added"));
    at(b, "log").observe(DatabaseEventType::ChildChanged, recorder.on("b log changed"));
    world.drain();
    world.world().setReachable(a, true);
    world.drain();
    EXPECT_EQ(connected, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(b log added 1 "written offline first")",
                                                         R"(b log added 2 "written offline second" after 1)",
                                                         R"(b log changed 1 "written offline third")"}));
}

TEST_F(DatabaseClientTest, ADeviceThatGoesAwayRunsItsOnDisconnectWrites) {
    at(world.device("c"), "presence/c").onDisconnectRemoveValue();
    at(world.device("c"), "presence/c").setValue(true);
    at(b, "presence").observe(DatabaseEventType::ChildRemoved, recorder.on("b removed"));
    world.drain();
    world.dropDevice("c");
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"b removed c true"});
    EXPECT_EQ(server().sessionCount(), 1u);
}

TEST_F(DatabaseClientTest, RefusedListenIsCancelledAndDeliversNothing) {
    EXPECT_FALSE(server().setRules(json{{"rules", {{"users", {{"$uid", {{".read", "auth.uid == $uid"}, {".write", "auth.uid == $uid"}}}}}}}}));
    signIn(a, "ann");
    EXPECT_FALSE(server().setValue("users/bob/private", "secret"));
    at(a, "users/bob").observe(DatabaseEventType::Value, recorder.on("value"), recorder.cancelled("bob"));
    at(a, "users/bob").observe(DatabaseEventType::ChildAdded, recorder.on("added"), recorder.cancelled("bob added"));
    at(a, "users/ann").observe(DatabaseEventType::Value, recorder.on("mine"), recorder.cancelled("mine"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"bob cancelled 1", "bob added cancelled 1", "mine ann null"}));
    EXPECT_FALSE(server().setValue("users/bob/private", "still secret"));
    world.drain();
    EXPECT_TRUE(recorder.lines.empty());

    a.credentials().set({});  // signing out revokes what only the user could read
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"mine cancelled 1"});
}

// The Device's session restored offline has no identity token until the service renews it, and a token
// that ran out while the Device was cut off is no use either: in both cases the listens and writes made or
// kept meanwhile wait for the renewed token, and none of them is refused for going as nobody.
TEST_F(DatabaseClientTest, ListensAndWritesWaitForTheRenewedIdentityToken) {
    EXPECT_FALSE(server().setRules(json{{"rules", {{"users", {{"$uid", {{".read", "auth.uid == $uid"}, {".write", "auth.uid == $uid"}}}}}}}}));
    std::string uid;
    Device& phone = world.device("phone");
    phone.shared<AuthClient>().signUp("ann@example.com", "secret1", [&](const auto& answer) { uid = answer.value->uid; });
    world.drain();
    ASSERT_FALSE(uid.empty());
    EXPECT_FALSE(server().setValue("users/" + uid + "/name", "Ann"));
    world.dropDevice("phone");

    Device& restarted = world.device("phone");
    world.world().setReachable(restarted, false);
    ASSERT_TRUE(restarted.shared<AuthClient>().currentUser());
    at(restarted, "users/" + uid + "/name").observe(DatabaseEventType::Value, recorder.on("name"), recorder.cancelled("name"));
    at(restarted, "users/" + uid + "/seen").setValue(1, recorder.done("seen"));
    world.drain();
    EXPECT_TRUE(recorder.take().empty());
    world.world().setReachable(restarted, true);
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(name name "Ann")", "seen done"}));

    // Cut off past the token's life: its renewal fails, then it runs out.
    world.world().setReachable(restarted, false);
    world.advance(2 * 60 * 60 * 1000);
    at(restarted, "users/" + uid + "/seen").setValue(2, recorder.done("seen again"));
    EXPECT_FALSE(server().setValue("users/" + uid + "/name", "Ann B."));
    world.world().setReachable(restarted, true);
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(name name "Ann B.")", "seen again done"}));
    EXPECT_EQ(server().value("users/" + uid + "/seen"), 2);
}

TEST_F(DatabaseClientTest, RefusedWriteRollsBackTheLocalView) {
    EXPECT_FALSE(server().setRules(json{{"rules", {{"posts", {{".read", true}, {"$pid", {{".write", "newData.child('by').val() == auth.uid"}}}}}}}}));
    signIn(a, "ann");
    at(a, "posts").observe(DatabaseEventType::ChildAdded, recorder.on("added"));
    at(a, "posts").observe(DatabaseEventType::ChildRemoved, recorder.on("removed"));
    world.drain();
    at(a, "posts/p1").setValue({{"by", "bob"}}, recorder.done("forged"));
    at(a, "posts/p2").setValue({{"by", "ann"}}, recorder.done("own"));
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(added p1 {"by":"bob"})", R"(added p2 {"by":"ann"} after p1)",
                                                         R"(removed p1 {"by":"bob"})", "forged failed 1", "own done"}));
    EXPECT_EQ(server().value("posts"), json::parse(R"({"p2":{"by":"ann"}})"));
}

TEST_F(DatabaseClientTest, KeptSyncedDataAnswersReadsWhileOffline) {
    at(a, "constants").keepSynced(true);
    world.drain();
    EXPECT_FALSE(server().setValue("constants/ARCHITECTURE_MODE", "LATERAL_MENU"));
    EXPECT_FALSE(server().setValue("other", "not kept"));
    world.drain();
    world.world().setReachable(a, false);
    at(a, "constants/ARCHITECTURE_MODE").observeSingle(DatabaseEventType::Value, recorder.on("kept"));
    at(a, "other").observeSingle(DatabaseEventType::Value, recorder.on("other"));
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{R"(kept ARCHITECTURE_MODE "LATERAL_MENU")"});
    world.world().setReachable(a, true);
    world.drain();
    EXPECT_EQ(recorder.take(), std::vector<std::string>{R"(other other "not kept")"});
}

TEST_F(DatabaseClientTest, PushKeysAreOrderedAndUniqueInBursts) {
    auto list = at(a, "list");
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) {
        if (i % 100 == 0) world.advance(1);
        keys.push_back(*list.childByAutoId().key());
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        ASSERT_EQ(keys[i].size(), 20u);
        EXPECT_LT(keys[i - 1], keys[i]);
    }
}

TEST_F(DatabaseClientTest, ReferencesNavigateAndKnowTheirAddress) {
    auto ref = at(a, "/test_marsek//constants/");
    EXPECT_EQ(ref.url(), "https://tandivo-database.local/test_marsek/constants");
    EXPECT_EQ(ref.child("a b/c").url(), "https://tandivo-database.local/test_marsek/constants/a%20b/c");
    EXPECT_EQ(*ref.child("x/y").key(), "y");
    EXPECT_EQ(ref.child("x/y").parent()->path().text(), "/test_marsek/constants/x");
    EXPECT_TRUE(ref.root().path().isRoot());
    EXPECT_FALSE(ref.root().parent());
    EXPECT_FALSE(ref.root().key());
    EXPECT_TRUE(ref.child("bad.key").error());
}

TEST_F(DatabaseClientTest, PersistenceKeepsTheCacheAndUnsentWritesAcrossARestart) {
    EXPECT_FALSE(server().setValue("constants/ARCHITECTURE_MODE", "TABBAR"));
    {
        Device& phone = world.device("phone");
        ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
        at(phone, "constants").observe(DatabaseEventType::Value, recorder.on("first run"));
        world.drain();
        world.world().setReachable(phone, false);
        at(phone, "notes/n1").setValue({{"text", "written offline"}, {"at", {{".sv", "timestamp"}}}});
        at(phone, "notes").updateChildValues({{"n2/text", "also offline"}});
        world.drain();
        world.dropDevice("phone");  // the application ends with its writes unsent
    }
    recorder.take();
    Device& phone = world.device("phone");
    world.world().setReachable(phone, false);
    ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
    at(phone, "constants/ARCHITECTURE_MODE").observe(DatabaseEventType::Value, recorder.on("offline"));
    at(phone, "notes/n1").observe(DatabaseEventType::Value, [&](const DataSnapshot& s, const std::optional<std::string>&) {
        recorder.lines.push_back("unsent " + s.child("text").value().dump());
    });
    world.drain();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{R"(offline ARCHITECTURE_MODE "TABBAR")", R"(unsent "written offline")"}));

    world.world().setReachable(phone, true);
    world.drain();
    EXPECT_EQ(server().value("notes/n1/text"), "written offline");
    EXPECT_EQ(server().value("notes/n2/text"), "also offline");
    EXPECT_TRUE(server().value("notes/n1/at").is_number_integer());
}

// What a member read is kept on the phone to answer her offline, never to whoever signs in after her.
TEST_F(DatabaseClientTest, TheCacheOfOneMemberAnswersNoOtherAfterARestart) {
    EXPECT_FALSE(server().setValue("users/ana/private", {{"note", "Ana's"}}));
    struct Case {
        const char* phone;
        const char* then;
        std::function<void(Device&)> signIn;
        std::vector<std::string> offline;  // what a listen at Ana's node hears offline after the next start
    };
    const Case cases[] = {
        {"p1", "her token renewed", [&](Device& phone) { signIn(phone, "ana"); }, {R"(offline private {"note":"Ana's"})"}},
        {"p2", "another member", [&](Device& phone) { signIn(phone, "carla"); }, {}},
        {"p3", "nobody", [](Device& phone) { phone.credentials().set({}); }, {}},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.then);
        // A first run listens to her node; the next restores it from the cache, follows its link and changes who
        // is signed in: the link is followed as before.
        for (const bool first : {true, false}) {
            Device& phone = world.device(step.phone);
            ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
            signIn(phone, "ana");
            if (first) at(phone, "users/ana/private").observe(DatabaseEventType::Value, recorder.on("first"));
            if (!first) at(phone, ".info/connected").observe(DatabaseEventType::Value, recorder.on("link"));
            world.drain();
            if (!first) {
                step.signIn(phone);
                world.world().setReachable(phone, false);
                world.drain();
                world.world().setReachable(phone, true);
            }
            world.drain();
            const std::vector<std::string> heard = first ? std::vector<std::string>{R"(first private {"note":"Ana's"})"}
                                                         : std::vector<std::string>{"link connected false", "link connected true", "link connected false",
                                                                                    "link connected true"};
            EXPECT_EQ(recorder.take(), heard);
            world.dropDevice(step.phone);
        }
        Device& phone = world.device(step.phone);
        world.world().setReachable(phone, false);
        ASSERT_FALSE(Database::of(phone).setPersistenceEnabled(true));
        step.signIn(phone);
        at(phone, "users/ana/private").observe(DatabaseEventType::Value, recorder.on("offline"));
        world.drain();
        EXPECT_EQ(recorder.take(), step.offline);
    }
}

TEST_F(DatabaseClientTest, PersistenceSettingIsRefusedAfterFirstUse) {
    EXPECT_FALSE(Database::of(a).setPersistenceEnabled(true));
    at(a, "x").setValue(1);
    const auto error = Database::of(a).setPersistenceEnabled(false);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, static_cast<int>(DatabaseError::PersistenceLocked));
    EXPECT_FALSE(Database::of(a).setPersistenceEnabled(true)) << "setting the same value again is harmless";
}

// The server stamps every placeholder with its own clock, whichever link carries the write: the in-process link
// hands over the client's resolution and the server sets only its timestamps again.
class DatabaseServerTimestampTest : public ::testing::TestWithParam<std::string> {
protected:
    tandivo::test::TestWorld world{{{"database.wire", GetParam()}}};
};

TEST_P(DatabaseServerTimestampTest, PlaceholdersTakeTheServersTimeOnEveryLink) {
    Device& phone = world.device("phone");
    phone.setClockSkew(-60000);  // a minute slow, so the client's estimate differs from the server's time
    auto at = [&](std::string_view path) { return Database::of(phone).reference(path); };
    const json stamp = {{".sv", "timestamp"}};
    world.advance(1000);
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* path;
        std::function<json(int64_t)> expected;
    };
    const Case cases[] = {
        {"the whole value", [&] { at("t/whole").setValue(stamp); }, "t/whole", [](int64_t now) { return json(now); }},
        {"nested, beside plain values", [&] { at("t/nested").setValue({{"a", {{"b", stamp}}}, {"c", 1}}); }, "t/nested",
         [](int64_t now) { return json{{"a", {{"b", now}}}, {"c", 1}}; }},
        {"in an array", [&] { at("t/list").setValue(json::array({1, stamp})); }, "t/list",
         [](int64_t now) { return json::array({1, now}); }},
        {"a multi-path update", [&] { at("t/m").updateChildValues({{"u/x", stamp}, {"v", {{"y", stamp}, {"z", "z"}}}, {"w", 2}}); },
         "t/m", [](int64_t now) { return json{{"u", {{"x", now}}}, {"v", {{"y", now}, {"z", "z"}}}, {"w", 2}}; }},
    };
    // The writer listens throughout, so that what it reads afterwards is its own view: after the server's answer
    // that view shows the server's time, not the estimate it showed at once.
    at("t").observe(DatabaseEventType::Value, [](const DataSnapshot&, const std::optional<std::string>&) {});
    world.drain();
    for (const auto& step : cases) {
        world.advance(10);
        step.write();
        world.drain();
        const json expected = step.expected(world.world().nowMs());
        EXPECT_EQ(world.world().shared<DatabaseServer>().value(step.path), expected) << step.what;
        std::optional<json> shown;
        at(step.path).observeSingle(DatabaseEventType::Value,
                                    [&](const DataSnapshot& snapshot, const std::optional<std::string>&) { shown = snapshot.value(); });
        world.drain();
        EXPECT_EQ(shown, expected) << step.what << ", in the writer's view";
    }
}

INSTANTIATE_TEST_SUITE_P(Links, DatabaseServerTimestampTest, ::testing::Values("local", "json"));

}  // namespace
}  // namespace platform::cloud

namespace platform::cloud {
namespace {

// The executable's World: real threads. Writes come from several queues at once, listeners and completions on
// each Device's main queue; nothing may deadlock, break the lock order or lose a change. A transaction may give
// up after its bounded retries when the other Device keeps winning, but never counts twice or gets lost.
// Answers the number of committed transactions, or nothing when the writes did not all land in time.
std::optional<int> writeConcurrently(const std::filesystem::path& folder, const std::map<std::string, std::string>& settings,
                                     bool persistence) {
    WorldOptions options;
    options.dataFolder = folder;
    options.mode = WorldOptions::Mode::Threaded;
    options.threads = 4;
    options.settings = settings;
    auto world = World::create(options);
    auto reader = world->makeDevice("reader");
    auto writer = world->makeDevice("writer");
    for (auto* device : {reader.get(), writer.get()}) EXPECT_FALSE(Database::of(*device).setPersistenceEnabled(persistence));
    std::atomic<int> added{0};
    std::atomic<int> committed{0};
    std::atomic<int> gaveUp{0};
    Database::of(*reader).reference("items").observe(DatabaseEventType::ChildAdded,
                                                     [&](const DataSnapshot&, const std::optional<std::string>&) { ++added; });
    for (int i = 0; i < 200; ++i) {
        Device& device = i % 2 ? *writer : *reader;
        DeviceScope scope(device);
        world->globalQueue().async([&device, &committed, &gaveUp, i] {
            Database::of(device).reference("items").child("i" + std::to_string(i)).setValue(i);
            Database::of(device).reference("count").runTransaction(
                [](const nlohmann::json& v) { return nlohmann::json(v.is_null() ? 1 : v.get<int>() + 1); },
                [&](const OptionalError& error, bool done, const DataSnapshot&) {
                    committed += done;
                    if (error && error->code == static_cast<int>(DatabaseError::MaxRetries)) ++gaveUp;
                });
        });
    }
    const bool landed = world->waitFor([&] { return added == 200 && committed + gaveUp == 200; }, 20000);
    EXPECT_EQ(world->shared<DatabaseServer>().value("count"), committed.load());
    return landed ? std::optional<int>(committed.load()) : std::nullopt;
}

TEST(DatabaseThreadedTest, ConcurrentWritersAndListenersAgree) {
    tandivo::test::TempFolder folder;
    EXPECT_TRUE(writeConcurrently(folder.path(), {}, false));
}

// The same on the executable's embedded default, the tree on disk and the Devices keeping their requests: the
// log's answers wait for its syncs, from every thread, and everything answered is there after a restart.
TEST(DatabaseThreadedTest, ConcurrentWritersOnDiskAreAnsweredAndKeptAcrossARestart) {
    tandivo::test::TempFolder folder;
    const std::map<std::string, std::string> disk{{"database.storage", "disk"}};
    const auto committed = writeConcurrently(folder.path(), disk, true);
    ASSERT_TRUE(committed);
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
    options.settings = disk;
    auto world = World::create(options);
    EXPECT_EQ(world->shared<DatabaseServer>().value("items").size(), 200u);
    EXPECT_EQ(world->shared<DatabaseServer>().value("count"), *committed);
}

// One start of the phone on the folder: the cloud given value at every location, the phone's listeners attached
// from several queues at once, off the main queue (as the application attaches its listeners, from its delivery
// queue), while the main queue takes in the cloud's answers to the listens made before. Each listener first
// hears what the phone's cache kept from the last start, if anything, then value. Answers each listener that
// did not end on value, or nothing when they did not all hear it in time.
std::optional<std::vector<std::string>> startListeningOffTheMainQueue(const std::filesystem::path& folder,
                                                                      const std::string& value) {
    constexpr int kLocations = 200;
    constexpr int kAttachingQueues = 4;
    const auto location = [](int i) { return "notes/n" + std::to_string(i); };
    // Before the World: its threads may still deliver while it goes.
    std::mutex mutex;
    std::vector<std::string> last(kLocations);  // guarded by mutex
    int heard = 0;                              // guarded by mutex: deliveries of value
    WorldOptions options;
    options.dataFolder = folder;
    options.mode = WorldOptions::Mode::Threaded;
    options.threads = 4;
    options.settings = {{"database.storage", "disk"}};
    auto world = World::create(options);
    for (int i = 0; i < kLocations; ++i) EXPECT_FALSE(world->shared<DatabaseServer>().setValue(location(i), value));
    auto phone = world->makeDevice("phone");
    EXPECT_FALSE(Database::of(*phone).setPersistenceEnabled(true));
    for (int queue = 0; queue < kAttachingQueues; ++queue) {
        DeviceScope scope(*phone);
        world->globalQueue().async([&, queue] {
            for (int i = queue; i < kLocations; i += kAttachingQueues) {
                Database::of(Device::current()).reference(location(i)).observe(
                    DatabaseEventType::Value, [&, i](const DataSnapshot& snapshot, const auto&) {
                        std::lock_guard lock(mutex);
                        last[i] = snapshot.value().get<std::string>();
                        heard += last[i] == value;
                    });
            }
        });
    }
    const bool allHeard = world->waitFor([&] {
        std::lock_guard lock(mutex);
        return heard >= kLocations;
    }, 20000);
    world->drain();
    if (!allHeard) return std::nullopt;
    std::lock_guard lock(mutex);
    std::vector<std::string> stale;
    for (int i = 0; i < kLocations; ++i) {
        if (last[i] != value) stale.push_back(location(i) + " ended on " + last[i]);
    }
    return stale;
}

// A listener's deliveries follow the view, whichever thread changed it: at every start the cache's value
// from the start before, then the cloud's newer one, last. (The window in which a listener attached on one
// thread could hear them reversed is short: the starts repeat to meet it.)
TEST(DatabaseThreadedTest, ListenersAttachedOffTheMainQueueEndOnTheCloudsValue) {
    tandivo::test::TempFolder folder;
    for (const char* value : {"first", "second", "third", "fourth", "fifth", "sixth"}) {
        EXPECT_EQ(startListeningOffTheMainQueue(folder.path(), value), std::vector<std::string>{}) << "the start with " << value;
    }
}


// The cloud's own writes (the services beside it write so) from two queues at once, on the locations a phone
// listens to: each of its listeners ends on the value the cloud kept last, whichever thread's message was
// sent first. (The window in which two commits' messages could cross is short: the rounds repeat to meet it.)
TEST(DatabaseThreadedTest, ListenersEndOnTheCloudsValueWhenTheCloudWritesFromTwoQueues) {
    constexpr int kLocations = 100;
    constexpr int kRounds = 20;
    const auto location = [](int i) { return "notes/n" + std::to_string(i); };
    tandivo::test::TempFolder folder;
    // Before the World: its threads may still deliver while it goes.
    std::mutex mutex;
    std::vector<std::string> last(kLocations);  // guarded by mutex
    std::atomic<int> writersDone = 0;
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
    options.mode = WorldOptions::Mode::Threaded;
    auto world = World::create(options);
    auto phone = world->makeDevice("phone");
    for (int i = 0; i < kLocations; ++i) {
        Database::of(*phone).reference(location(i)).observe(DatabaseEventType::Value, [&, i](const DataSnapshot& snapshot, const auto&) {
            std::lock_guard lock(mutex);
            last[i] = snapshot.value().is_string() ? snapshot.value().get<std::string>() : "";
        });
    }
    DatabaseServer& server = world->shared<DatabaseServer>();
    for (int round = 0; round < kRounds; ++round) {
        for (const char* writer : {"x", "y"}) {
            world->globalQueue().async([&, round, writer] {
                for (int i = 0; i < kLocations; ++i) EXPECT_FALSE(server.setValue(location(i), writer + std::to_string(round)));
                ++writersDone;
            });
        }
        ASSERT_TRUE(world->waitFor([&] { return writersDone == 2 * (round + 1); }, 20000));
        world->drain();
        std::lock_guard lock(mutex);
        for (int i = 0; i < kLocations; ++i) {
            EXPECT_EQ(last[i], server.value(location(i)).get<std::string>()) << location(i) << " in round " << round;
        }
    }
}

}  // namespace
}  // namespace platform::cloud
