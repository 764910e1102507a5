// Presence entries and last-online times across cut links, following another user, and the connection flag's
// events, on members signed in with the engine's shipped rules.
#include <memory>
#include <optional>
#include <vector>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatPresenceHandler.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/json.h"

namespace tandivo::chat::test {
namespace {

// Runs presence handlers on simulated devices. Both helpers register on the device's main queue
// and drain the world before returning, so a test can assert on the server's data and on what was
// heard right after the call.
class ChatPresenceTest : public ChatSessionFixture {
protected:
    std::shared_ptr<ChatPresenceHandler> presenceOn(platform::Device& device, const std::string& userId) {
        std::shared_ptr<ChatPresenceHandler> handler;
        onMain(device, [&] {
            handler = std::make_shared<ChatPresenceHandler>(ChatManager::getInstance()->tenant, ChatUser(userId, userId));
            handler->setupMyPresence();
        });
        world.drain();
        return handler;
    }

    // What follower hears of userId's online state and last-online seconds, from now on.
    struct Followed {
        // One entry per callback, in the order heard and with repeats kept; the first is the state
        // at the time of following.
        std::vector<bool> online;
        std::vector<std::optional<int64_t>> lastOnline;
        ChatPresenceHandler::FollowHandle onlineHandle = 0;
        ChatPresenceHandler::FollowHandle lastOnlineHandle = 0;
    };
    // Each callback shares ownership of the record, so it stays valid for as long as the handler
    // holds the callback.
    std::shared_ptr<Followed> follow(platform::Device& device, ChatPresenceHandler& follower, const std::string& userId) {
        auto followed = std::make_shared<Followed>();
        onMain(device, [&] {
            followed->onlineHandle = follower.onlineStatusForUser(userId, [followed](bool online) { followed->online.push_back(online); });
            followed->lastOnlineHandle = follower.lastOnlineDateForUser(
                userId, [followed](std::optional<int64_t> seconds) { followed->lastOnline.push_back(seconds); });
        });
        world.drain();
        return followed;
    }

};

TEST_F(ChatPresenceTest, EntryFollowsTheLinkThroughACutAndBack) {
    auto mine = presenceOn(a, "A");
    ASSERT_TRUE(mine->deviceConnectionKey());
    const std::string key = *mine->deviceConnectionKey();
    EXPECT_EQ(serverValue(presencePath("A") + "/connections"), (nlohmann::json{{key, true}}));

    auto watcher = presenceOn(b, "B");
    auto followed = follow(b, *watcher, "A");
    EXPECT_EQ(followed->online, std::vector<bool>{true});
    EXPECT_EQ(followed->lastOnline, std::vector<std::optional<int64_t>>{std::nullopt});

    world.advance(1500);
    // Taken right before the cut: the simulated clock is expected to stand still until the server
    // has written lastOnline, so the two can be compared exactly.
    const int64_t cutMs = world.world().nowMs();
    setLink(a, false);
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());
    EXPECT_EQ(serverValue(presencePath("A") + "/lastOnline"), cutMs);
    EXPECT_EQ(followed->online, (std::vector<bool>{true, false}));
    // The server keeps milliseconds and the follower hears whole seconds, hence the division.
    EXPECT_EQ(followed->lastOnline, (std::vector<std::optional<int64_t>>{std::nullopt, cutMs / 1000}));

    // Back online the same key shows again, and the next cut again removes it.
    setLink(a, true);
    EXPECT_EQ(serverValue(presencePath("A") + "/connections"), (nlohmann::json{{key, true}}));
    EXPECT_EQ(followed->online, (std::vector<bool>{true, false, true}));
    setLink(a, false);
    EXPECT_EQ(followed->online, (std::vector<bool>{true, false, true, false}));
}

TEST_F(ChatPresenceTest, AUserWithTwoDevicesStaysOnlineUntilBothDrop) {
    platform::Device& a2 = world.device("A2");
    signIn(a2, "A");
    configureSignedIn(a2, "A");
    auto first = presenceOn(a, "A");
    auto second = presenceOn(a2, "A");
    // Each device has its own key under connections, so dropping one removes one child, and the
    // user is online while a child is left.
    EXPECT_NE(first->deviceConnectionKey(), second->deviceConnectionKey());
    EXPECT_EQ(serverValue(presencePath("A") + "/connections").size(), 2u);

    auto watcher = presenceOn(b, "B");
    auto followed = follow(b, *watcher, "A");
    setLink(a, false);
    EXPECT_EQ(serverValue(presencePath("A") + "/connections").size(), 1u);
    // Every change of the node is told, so the first drop repeats "online".
    EXPECT_EQ(followed->online, (std::vector<bool>{true, true}));
    setLink(a2, false);
    EXPECT_EQ(followed->online, (std::vector<bool>{true, true, false}));
}

TEST_F(ChatPresenceTest, GoingOfflineWritesOneLastOnlineTimeAndALaterDropNone) {
    auto mine = presenceOn(a, "A");
    auto watcher = presenceOn(b, "B");
    auto followed = follow(b, *watcher, "A");
    world.advance(2000);
    const int64_t offlineMs = world.world().nowMs();
    onMain(a, [&] { mine->goOffline(); });
    world.drain();
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());
    EXPECT_EQ(serverValue(presencePath("A") + "/lastOnline"), offlineMs);
    EXPECT_EQ(followed->online, (std::vector<bool>{true, false}));

    // Neither the cancelled on-disconnect writes nor the removed listener act on the next cut and return.
    world.advance(5000);
    setLink(a, false);
    setLink(a, true);
    // An on-disconnect write still in force would have stored offlineMs + 5000 here.
    EXPECT_EQ(serverValue(presencePath("A") + "/lastOnline"), offlineMs);
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());
    // Going offline does not clear the key, so having one says nothing about being online.
    EXPECT_EQ(mine->deviceConnectionKey().has_value(), true);
}

TEST_F(ChatPresenceTest, FollowingAUserWhoNeverConnectedAndWholeSecondsOfLastOnline) {
    auto watcher = presenceOn(b, "B");
    auto followed = follow(b, *watcher, "C");
    EXPECT_EQ(followed->online, std::vector<bool>{false});
    EXPECT_EQ(followed->lastOnline, std::vector<std::optional<int64_t>>{std::nullopt});

    // Milliseconds are cut down to seconds, not rounded: 1999 gives 1. A stored 999 gives 0, which
    // is a time and differs from the empty optional that the text "soon" gives.
    const struct {
        nlohmann::json stored;
        std::optional<int64_t> seconds;
    } cases[] = {
        {1999, 1}, {1000, 1}, {999, 0}, {int64_t{1765600000999}, int64_t{1765600000}}, {"soon", std::nullopt},
    };
    for (const auto& c : cases) {
        place(presencePath("C") + "/lastOnline", c.stored);
        world.drain();
        ASSERT_FALSE(followed->lastOnline.empty());
        // Earlier answers stay in the list, so only the newest belongs to this case.
        EXPECT_EQ(followed->lastOnline.back(), c.seconds) << c.stored.dump();
    }
}

TEST_F(ChatPresenceTest, RemovedFollowingsHearNothingMore) {
    auto watcher = presenceOn(b, "B");
    auto followed = follow(b, *watcher, "A");
    onMain(b, [&] {
        watcher->removeFollowing(followed->onlineHandle);
        // Removing a handle twice, or one never given, must leave the last-online following alone.
        watcher->removeFollowing(followed->onlineHandle);
        watcher->removeFollowing(987654);
    });
    presenceOn(a, "A");
    EXPECT_EQ(followed->online, std::vector<bool>{false});
    world.advance(1000);
    setLink(a, false);
    // The two entries are the empty one from the start and the time of this cut.
    EXPECT_EQ(followed->lastOnline.size(), 2u);  // the other following still listens

    // A dropped handler leaves nothing listening.
    onMain(b, [&] { watcher.reset(); });
    setLink(a, true);
    world.advance(1000);
    setLink(a, false);
    EXPECT_EQ(followed->lastOnline.size(), 2u);
}

// Builds on the presence tests so that both handlers can run on one device over the same
// connection flag.
class ChatConnectionStatusTest : public ChatPresenceTest {
protected:
    // Event numbers in the order their callbacks ran, from all observers added by listen: 0 for
    // connected and 1 for disconnected.
    std::vector<int> heard;
    // Held by pointer so that a test can destroy the handler midway. It is declared after heard
    // and therefore destroyed first, so the list outlives the handler whose callbacks write to it.
    std::unique_ptr<ChatConnectionStatusHandler> status = std::make_unique<ChatConnectionStatusHandler>();

    uint64_t listen(int event) {
        uint64_t handle = 0;
        onMain(a, [&] { handle = status->observeEvent(event, [this, event] { heard.push_back(event); }); });
        return handle;
    }
};

TEST_F(ChatConnectionStatusTest, EventsFollowTheLinkAndOneReadAnswersTheFlag) {
    listen(ChatConnectionStatusHandler::kEventConnected);
    listen(ChatConnectionStatusHandler::kEventDisconnected);
    onMain(a, [&] {
        status->connect();
        status->connect();  // no second listener
    });
    world.drain();
    // The client's flag is false until the server first answers.
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
    setLink(a, false);
    setLink(a, true);
    // Starting gives 1 and 0, the cut adds 1 and the return adds 0; a second listener would have
    // doubled the entries.
    EXPECT_EQ(heard, (std::vector<int>{1, 0, 1, 0}));

    // Stays empty unless the block runs, so the last check fails on a missing answer as well as on
    // false.
    std::optional<bool> read;
    onMain(a, [&] {
        status->isStatusConnectedWithCompletionBlock([&](bool connected, const platform::OptionalError& error) {
            EXPECT_FALSE(error);
            read = connected;
        });
    });
    world.drain();
    EXPECT_EQ(read, true);
}

TEST_F(ChatConnectionStatusTest, RemovedObserversAndUnknownEventsCallNothing) {
    // This test does not call connect, so notifyEvent is the only source of events.
    const uint64_t first = listen(ChatConnectionStatusHandler::kEventConnected);
    const uint64_t second = listen(ChatConnectionStatusHandler::kEventConnected);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(second, 2u);
    onMain(a, [&] {
        status->removeObserverWithHandle(first);
        status->removeObserverWithHandle(first);
        status->removeObserverWithHandle(77);
        status->notifyEvent(5);
        status->notifyEvent(ChatConnectionStatusHandler::kEventConnected);
    });
    // One entry, from the second observer: the first is gone, and removing it twice or removing 77
    // took nothing else away.
    EXPECT_EQ(heard, std::vector<int>{0});
    onMain(a, [&] {
        status->removeAllObservers();
        status->notifyEvent(ChatConnectionStatusHandler::kEventConnected);
    });
    EXPECT_EQ(heard, std::vector<int>{0});
}

// Both handlers listen on the same flag: disposing or dropping the status handler leaves presence publishing.
TEST_F(ChatConnectionStatusTest, DisposeDetachesOnlyItsOwnListener) {
    // Presence has to start first. By the time the status handler connects, the server has
    // answered and the flag is true, so no disconnected event is heard at the start; otherwise
    // heard would already hold a 1 and the empty check below would fail.
    auto mine = presenceOn(a, "A");
    listen(ChatConnectionStatusHandler::kEventDisconnected);
    onMain(a, [&] { status->connect(); });
    world.drain();
    onMain(a, [&] { status->dispose(); });
    setLink(a, false);
    setLink(a, true);
    // The cut would have added a 1 had dispose left the listener attached.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(serverValue(presencePath("A") + "/connections").size(), 1u);

    // A disposed handler can be connected again; here that gives the destructor a live listener to
    // detach.
    onMain(a, [&] { status->connect(); });
    world.drain();
    onMain(a, [&] { status.reset(); });
    setLink(a, false);  // a dropped handler's listener would run on freed memory here
    setLink(a, true);
    EXPECT_EQ(serverValue(presencePath("A") + "/connections").size(), 1u);
}

}  // namespace
}  // namespace tandivo::chat::test
