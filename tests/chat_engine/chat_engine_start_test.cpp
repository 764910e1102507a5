// Starting and stopping the engine for a signed-in member: connection status, presence, contacts and groups
// handlers as the authentication state brings them, and everything of a session gone after dispose.
#include <memory>
#include <vector>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatGroupsHandler.h"
#include "chat_engine/ChatPresenceHandler.h"
#include "tests/support/chat_engine_fixture.h"

namespace tandivo::chat::test {
namespace {

using ChatEngineStartTest = ChatSessionFixture;

TEST_F(ChatEngineStartTest, StartedMemberIsConnectedAndOnlineForAnotherUntilTheLinkDrops) {
    auto manager = managerOn(a);
    std::vector<int> heard;
    onMain(a, [&] {
        manager->startWithUser(ChatUser("A", "A Name"));
        for (int event : {ChatConnectionStatusHandler::kEventConnected, ChatConnectionStatusHandler::kEventDisconnected}) {
            manager->connectionStatusHandler->observeEvent(event, [&heard, event] { heard.push_back(event); });
        }
    });
    world.drain();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), ChatConnectionStatusHandler::kEventConnected);
    ASSERT_TRUE(manager->presenceHandler);
    ASSERT_TRUE(manager->contactsSynchronizer);
    ASSERT_TRUE(manager->groupsHandler);
    EXPECT_EQ(serverValue(presencePath("A") + "/connections"), (nlohmann::json{{*manager->presenceHandler->deviceConnectionKey(), true}}));

    auto other = startEngine(b, "B");
    std::vector<bool> online;
    onMain(b, [&] { other->presenceHandler->onlineStatusForUser("A", [&online](bool isOnline) { online.push_back(isOnline); }); });
    world.drain();
    EXPECT_EQ(online, std::vector<bool>{true});
    setLink(a, false);
    setLink(a, true);
    EXPECT_EQ(online, (std::vector<bool>{true, false, true}));
}

TEST_F(ChatEngineStartTest, DisposeTakesTheMemberOfflineAndLeavesNothingOfTheSession) {
    auto manager = startEngine(a, "A");
    onMain(a, [&] { manager->registerForNotifications(); });
    world.drain();
    ASSERT_FALSE(serverValue("apps/chat/users/A/instances").is_null());
    world.advance(1000);
    const int64_t disposedMs = world.world().nowMs();
    onMain(a, [&] { manager->dispose(); });
    world.drain();
    EXPECT_TRUE(serverValue("apps/chat/users/A/instances").is_null());
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());
    EXPECT_EQ(serverValue(presencePath("A") + "/lastOnline"), disposedMs);
    EXPECT_FALSE(manager->loggedUser);
    EXPECT_FALSE(manager->presenceHandler);
    EXPECT_FALSE(manager->connectionStatusHandler);
    EXPECT_FALSE(manager->groupsHandler);
    EXPECT_FALSE(manager->contactsSynchronizer);
    EXPECT_FALSE(manager->authStateDidChangeListenerHandle.active());

    // Nothing republishes presence on the next connection, and a second dispose is harmless.
    world.advance(1000);
    setLink(a, false);
    setLink(a, true);
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());
    EXPECT_EQ(serverValue(presencePath("A") + "/lastOnline"), disposedMs);
    onMain(a, [&] { manager->dispose(); });
    world.drain();
}

TEST_F(ChatEngineStartTest, StartingForAnotherUserDisposesTheFirstSession) {
    auto manager = startEngine(a, "A");
    auto cached = handlerOn(a, "B");
    connect(a, cached);
    const auto firstContacts = manager->contactsSynchronizer;
    const auto heard = record(a, cached, {ChatConversationHandler::kEventMessageAdded});

    startEngine(a, "C");
    EXPECT_TRUE(manager->handlers.empty());
    EXPECT_EQ(manager->loggedUser->userId, "C");
    EXPECT_NE(manager->contactsSynchronizer, firstContacts);
    EXPECT_TRUE(serverValue(presencePath("A") + "/connections").is_null());

    // A message to A's conversation no longer reaches A's disposed handler.
    place("apps/chat/users/A/messages/B/m1", {{"type", "text"}, {"text", "late"}, {"sender", "B"}, {"recipient", "A"}, {"timestamp", 1}, {"status", 150}});
    world.drain();
    EXPECT_TRUE(heard->empty());
}

TEST_F(ChatEngineStartTest, WithoutGroupsModeSignInStartsPresenceAndContactsAndEverySignInAPass) {
    onMain(a, [&] {
        ChatManager::configureWithAppId("chat");
        ChatManager::getInstance()->startWithUser(ChatUser("A", "A Name"));
    });
    world.drain();
    auto manager = managerOn(a);
    EXPECT_TRUE(manager->presenceHandler);
    EXPECT_FALSE(manager->groupsHandler);
    ASSERT_TRUE(manager->contactsSynchronizer);
    const auto contacts = manager->contactsSynchronizer;
    world.advance(ChatContactsSynchronizer::kQuietMs + 100);
    EXPECT_FALSE(contacts->synchronizing());

    signIn(a, "A-work");  // another account signed in without a sign-out: a further signed-in call
    EXPECT_EQ(manager->contactsSynchronizer, contacts);
    EXPECT_TRUE(contacts->synchronizing());
}

TEST_F(ChatEngineStartTest, SignedOutAtStartRemovesTheListenerAndALaterSignInStartsNothing) {
    platform::Device& c = world.device("C");
    configureSignedIn(c, "C");
    auto manager = startEngine(c, "C");
    EXPECT_FALSE(manager->authStateDidChangeListenerHandle.active());
    EXPECT_TRUE(manager->connectionStatusHandler);
    signIn(c, "C");
    EXPECT_FALSE(manager->presenceHandler);
    EXPECT_FALSE(manager->contactsSynchronizer);
    EXPECT_FALSE(manager->groupsHandler);
}

TEST_F(ChatEngineStartTest, ASignOutSeenByTheListenerStopsNothingElse) {
    auto manager = startEngine(a, "A");
    onMain(a, [&] { EXPECT_FALSE(a.shared<platform::cloud::AuthClient>().signOut()); });
    world.drain();
    EXPECT_FALSE(manager->authStateDidChangeListenerHandle.active());
    EXPECT_TRUE(manager->presenceHandler);
    EXPECT_TRUE(manager->contactsSynchronizer);
    EXPECT_TRUE(manager->groupsHandler);
    EXPECT_EQ(manager->loggedUser->userId, "A");
}

// Three members with the engine started: a group message reaches the others' lists, handlers and stores, and
// a member cut off during the send gets it when the link is back.
TEST_F(ChatEngineStartTest, GroupMessageReachesEveryStartedMemberAndOneCutOffOnReconnect) {
    platform::Device& c = world.device("C");
    startSession(c, "C");
    startEngine(a, "A");
    startEngine(b, "B");
    startEngine(c, "C");

    std::string groupId;
    onMain(a, [&] {
        auto manager = ChatManager::getInstance();
        groupId = manager->newGroupId();
        ChatGroup group(groupId, "Team");
        group.owner = "A";
        group.user = "A";
        group.members = ChatGroup::membersArray2Dictionary({"A", "B", "C"});
        manager->createGroup(group, [](const ChatGroup&, const platform::OptionalError& error) { EXPECT_FALSE(error); });
    });
    world.drain();
    for (auto* device : {&b, &c}) {
        onMain(*device, [&] { EXPECT_TRUE(ChatManager::getInstance()->groupById(groupId)) << device->name(); });
    }

    // The others' conversation lists listen before C's link drops.
    const auto listedOn = [&](platform::Device& device) {
        bool listed = false;
        onMain(device, [&] {
            for (const auto& conversation : ChatManager::getInstance()->getAndStartConversationsHandler()->conversations()) {
                if (conversation.conversationId == groupId && conversation.last_message_text == "hello team") listed = true;
            }
        });
        return listed;
    };
    EXPECT_FALSE(listedOn(b));
    EXPECT_FALSE(listedOn(c));
    world.drain();

    setLink(c, false);
    onMain(a, [&] {
        auto manager = ChatManager::getInstance();
        auto handler = manager->getConversationHandlerForGroup(*manager->groupById(groupId));
        handler->connect();
        handler->sendTextMessage("hello team", [](const ChatMessage&, const platform::OptionalError& error) { EXPECT_FALSE(error); });
    });
    world.drain();
    EXPECT_TRUE(listedOn(b));
    EXPECT_EQ(storedConversation(b, groupId)->last_message_text, "hello team");
    EXPECT_FALSE(listedOn(c));
    setLink(c, true);
    EXPECT_TRUE(listedOn(c));
    EXPECT_EQ(storedConversation(c, groupId)->last_message_text, "hello team");
}

}  // namespace
}  // namespace tandivo::chat::test
