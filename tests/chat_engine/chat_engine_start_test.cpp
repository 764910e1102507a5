// Starting and stopping the engine for a signed-in member: connection status, presence, contacts and groups
// handlers as the authentication state brings them, and everything of a session gone after dispose.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatConnectionStatusHandler.h"
#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatContactsSynchronizer.h"
#include "chat_engine/ChatGroupsDB.h"
#include "chat_engine/ChatGroupsHandler.h"
#include "chat_engine/ChatPresenceHandler.h"
#include "platform/foundation/log.h"
#include "platform/store/sqlite_connection.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/json.h"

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
    onMain(a, [&] {
        manager->registerForNotifications();
        manager->getAndStartConversationsHandler();
    });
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

    // The stores stay on A's files, but no listener of A's session is left to fill them.
    place("apps/chat/users/A/conversations/Z", {{"recipient", "Z"}, {"last_message_text", "late"}, {"sender", "Z"},
                                                {"timestamp", disposedMs + 1}, {"status", 150}, {"is_new", true}});
    world.drain();
    EXPECT_FALSE(storedConversation(a, "Z"));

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

// A message store cut short (by a full disk or a crash) is moved aside when the engine starts, so the
// session stores again: the conversation and its message come back from the cloud as after a first
// sign-in, and what is sent next is stored. Each start that finds one sets it aside under the next number.
TEST_F(ChatEngineStartTest, AStoreCutShortIsMovedAsideAtStartAndTheCloudFillsTheFreshOne) {
    place("apps/chat/users/A/conversations/B", {{"recipient", "A"}, {"last_message_text", "ciao A"}, {"sender", "B"},
                                                {"sender_fullname", "B Name"}, {"timestamp", 5000}, {"status", 150},
                                                {"is_new", true}});
    place("apps/chat/users/A/messages/B/m1", {{"type", "text"}, {"text", "ciao A"}, {"sender", "B"}, {"recipient", "A"},
                                              {"timestamp", 5000}, {"status", 250}});
    const auto file = a.documentsFolder() / "A_chat.db";
    struct Case {
        uintmax_t keptBytes;
        const char* aside;
        const char* lastText;  // the list's last message in the cloud by then
    };
    for (const Case& cut : {Case{0, "A_chat.db.damaged-1", "ciao A"}, Case{1000, "A_chat.db.damaged-2", "back again"}}) {
        SCOPED_TRACE(cut.keptBytes);
        // The store lets go of A's file (as when another member's session takes the Device), which folds its
        // write-ahead log back in; then the disk cuts the file short.
        onMain(a, [] { ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("Z")); });
        ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal"));
        ASSERT_GT(std::filesystem::file_size(file), 1000u);
        std::filesystem::resize_file(file, cut.keptBytes);
        // A journal left by a crash beside an empty file belongs with it (beside a file that has SQLite's
        // header, SQLite itself plays it back or drops it when the file is checked).
        if (cut.keptBytes == 0) std::ofstream(file.string() + "-journal") << "left by a crash";

        platform::LogCapture log;
        auto manager = startEngine(a, "A");
        std::shared_ptr<ChatConversationsHandler> list;
        onMain(a, [&] { list = manager->getAndStartConversationsHandler(); });
        world.drain();

        const auto aside = a.documentsFolder() / cut.aside;
        ASSERT_TRUE(std::filesystem::exists(aside));
        EXPECT_EQ(std::filesystem::file_size(aside), cut.keptBytes);
        EXPECT_EQ(std::filesystem::exists(aside.string() + "-journal"), cut.keptBytes == 0);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        const auto lines = log.lines();
        const auto told = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(std::string("moved it aside as ") + cut.aside + " and made a fresh one") != std::string::npos;
        });
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(log.contains("Database returned error")) << "no statement of the session failed";

        ASSERT_EQ(list->conversations().size(), 1u);
        ASSERT_TRUE(storedConversation(a, "B"));
        EXPECT_EQ(storedConversation(a, "B")->last_message_text, cut.lastText);
        auto toB = handlerOn(a, "B");
        connect(a, toB);
        ASSERT_TRUE(storedMessage(a, "m1"));
        EXPECT_EQ(storedMessage(a, "m1")->status, 250);

        std::string sentId;
        onMain(a, [&] {
            toB->sendTextMessage("back again", [&](const ChatMessage& message, const platform::OptionalError&) {
                sentId = message.messageId.value_or("");
            });
        });
        world.drain();
        ASSERT_FALSE(sentId.empty());
        ASSERT_TRUE(storedMessage(a, sentId));
        EXPECT_EQ(storedMessage(a, sentId)->text, "back again");
        EXPECT_GE(storedMessage(a, sentId)->status, ChatMessage::kStatusSent);
    }
}

// Every store of the engine takes the same road: a file of random bytes is moved aside at the start with one
// line in the log, and the fresh store is filled from the cloud and stores again.
TEST_F(ChatEngineStartTest, DamagedStoresOfGroupsContactsAndMessagesAreMovedAsideAndFilledAgain) {
    const std::string group = "team-of-twenty-chars";
    place("apps/chat/users/A/groups/" + group,
          {{"owner", "A"}, {"name", "Team"}, {"members", {{"A", 1}, {"B", 1}}}, {"createdOn", 1500}});
    place("apps/chat/contacts/B", {{"uid", "B"}, {"firstname", "Bea"}, {"lastname", "Bo"}, {"timestamp", 2000}});
    place("apps/chat/users/A/messages/B/m1", {{"type", "text"}, {"text", "ciao A"}, {"sender", "B"}, {"recipient", "A"},
                                              {"timestamp", 5000}, {"status", 250}});
    // A first session made the three files; then each is overwritten with bytes no store can read.
    startEngine(a, "A");
    // The stores let go of A's files (as when another member's session takes the Device), which folds
    // their write-ahead logs back in.
    onMain(a, [] {
        ChatManager::getInstance()->dispose();
        ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("Z"));
        ASSERT_TRUE(ChatGroupsDB::getSharedInstance().createDBWithName("Z"));
        ASSERT_TRUE(ChatContactsDB::getSharedInstance().createDBWithName("Z"));
    });
    const std::vector<std::string> files = {"A_groups.db", "A_contacts.db", "A_chat.db"};
    for (const auto& name : files) {
        ASSERT_TRUE(std::filesystem::exists(a.documentsFolder() / name)) << name;
        std::ofstream(a.documentsFolder() / name, std::ios::trunc) << std::string(4096, '\x5a') << "random bytes";
    }

    platform::LogCapture log;
    auto manager = startEngine(a, "A");
    world.advance(ChatContactsSynchronizer::kQuietMs + 100);

    const auto lines = log.lines();
    for (const auto& name : files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(a.documentsFolder() / (name + ".damaged-1")));
        const auto told = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("moved it aside as " + name + ".damaged-1 and made a fresh one") != std::string::npos;
        });
        EXPECT_EQ(told, 1);
    }
    EXPECT_FALSE(log.contains("Database returned error")) << "no statement of the session failed";

    std::optional<ChatGroup> storedGroup;
    std::optional<ChatUser> storedContact;
    onMain(a, [&] {
        storedGroup = ChatGroupsDB::getSharedInstance().getGroupById(group);
        storedContact = ChatContactsDB::getSharedInstance().getContactById("B");
    });
    ASSERT_TRUE(storedGroup);
    EXPECT_EQ(storedGroup->name, "Team");
    ASSERT_TRUE(storedContact);
    EXPECT_EQ(storedContact->firstname, "Bea");
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    ASSERT_TRUE(storedMessage(a, "m1"));

    // And they store again: a renamed group and a changed contact reach the fresh files.
    place("apps/chat/users/A/groups/" + group + "/name", "Squad");
    place("apps/chat/contacts/B/firstname", "Beatrice");
    world.drain();
    onMain(a, [&] {
        storedGroup = ChatGroupsDB::getSharedInstance().getGroupById(group);
        storedContact = ChatContactsDB::getSharedInstance().getContactById("B");
    });
    EXPECT_EQ(storedGroup->name, "Squad");
    EXPECT_EQ(storedContact->firstname, "Beatrice");
}

// The file of an older build, whose conversations lack the column an upgrade adds, is no damage: it is
// kept, and upgraded.
TEST_F(ChatEngineStartTest, AnOlderBuildsMessageStoreIsKeptAndUpgraded) {
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    std::string sentId;
    onMain(a, [&] { toB->sendTextMessage("da tenere", [&](const ChatMessage& message, const platform::OptionalError&) { sentId = *message.messageId; }); });
    world.drain();
    onMain(a, [] { ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("Z")); });
    {
        auto connection = platform::store::SqliteConnection::open(a.documentsFolder() / "A_chat.db");
        ASSERT_TRUE(connection.ok());
        // An older build made neither the archived column nor the indexes over it.
        ASSERT_FALSE((*connection.value)->execute("drop index conversations_by_user_time; drop index "
                                                  "messages_by_conversation_time; alter table conversations drop "
                                                  "column archived"));
    }
    platform::LogCapture log;
    onMain(a, [] { ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("A")); });
    EXPECT_FALSE(std::filesystem::exists(a.documentsFolder() / "A_chat.db.damaged-1"));
    EXPECT_TRUE(log.contains("Table conversations successfully altered."));
    ASSERT_TRUE(storedMessage(a, sentId));
    EXPECT_EQ(storedMessage(a, sentId)->text, "da tenere");
}

// A message A wrote that the cloud never took lives only in A's store. When that file is set aside, the
// message is read back from it into the fresh one and offered as failed, to be sent again; when the file
// set aside cannot be read at all, the log says that what only it held is lost.
struct UnsentCase {
    const char* name;
    std::vector<const char*> sql;  // run on the file, which stays readable; or
    bool garbage;                  // the file overwritten with bytes no store can read
    bool readBack;
};
void PrintTo(const UnsentCase& c, std::ostream* out) { *out << c.name; }

class UnsentMessageTest : public ChatEngineStartTest, public ::testing::WithParamInterface<UnsentCase> {};

TEST_P(UnsentMessageTest, ComesBackFromTheStoreSetAsideOrTheLossIsNamed) {
    startEngine(a, "A");
    auto toB = handlerOn(a, "B");
    connect(a, toB);
    const std::string text(ChatMessage::kMaxTextBytes + 1, 'x');  // the cloud refuses it: it stays on the phone
    std::string unsentId;
    onMain(a, [&] { toB->sendTextMessage(text, [&](const ChatMessage& message, const platform::OptionalError&) { unsentId = *message.messageId; }); });
    world.drain();
    ASSERT_EQ(storedMessage(a, unsentId)->status, ChatMessage::kStatusFailed);
    onMain(a, [] {
        ChatManager::getInstance()->dispose();
        ASSERT_TRUE(ChatDB::getSharedInstance().createDBWithName("Z"));
    });
    const auto file = a.documentsFolder() / "A_chat.db";
    if (GetParam().garbage) {
        std::ofstream(file, std::ios::trunc) << std::string(4096, '\x5a');
    } else {
        auto connection = platform::store::SqliteConnection::open(file);
        ASSERT_TRUE(connection.ok());
        for (const char* sql : GetParam().sql) ASSERT_FALSE((*connection.value)->execute(sql)) << sql;
    }

    platform::LogCapture log;
    startEngine(a, "A");
    ASSERT_TRUE(std::filesystem::exists(a.documentsFolder() / "A_chat.db.damaged-1"));
    const auto restored = handlerOn(a, "B");
    if (GetParam().readBack) {
        EXPECT_TRUE(log.contains("Read back 1 unsent messages from A_chat.db.damaged-1, to be sent again"));
        ASSERT_TRUE(storedMessage(a, unsentId));
        EXPECT_EQ(storedMessage(a, unsentId)->text, text);
        ASSERT_EQ(restored->messages().size(), 1u) << "the conversation shows it";
        EXPECT_EQ(restored->messages().front().messageId, unsentId);
        EXPECT_EQ(restored->messages().front().status, ChatMessage::kStatusFailed) << "offered to be sent again";
    } else {
        EXPECT_FALSE(storedMessage(a, unsentId));
        EXPECT_TRUE(log.contains("Read back 0 unsent messages from A_chat.db.damaged-1, then it failed"));
        EXPECT_TRUE(log.contains("never sent is lost"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnsentMessageTest,
    ::testing::Values(UnsentCase{"OfALaterSchemaVersion", {"PRAGMA user_version = 5"}, false, true},
                      UnsentCase{"WithAColumnMore", {"alter table messages add column reactions text"}, false, true},
                      UnsentCase{"Garbage", {}, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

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

// Three members with the engine started: a group's text and image reach the others' lists, handlers and
// stores with their statuses, and a member cut off during the send gets both when the link is back.
TEST_F(ChatEngineStartTest, GroupTextAndImageReachEveryStartedMemberAndOneCutOffOnReconnect) {
    platform::Device& c = world.device("C");
    startSession(c, "C");
    startEngine(a, "A");
    startEngine(b, "B");
    startEngine(c, "C");

    const std::string groupId = createTeam();
    const auto groupHandlerOn = [&](platform::Device& device) {
        std::shared_ptr<ChatConversationHandler> handler;
        onMain(device, [&] {
            auto manager = ChatManager::getInstance();
            auto group = manager->groupById(groupId);
            ASSERT_TRUE(group) << device.name();
            handler = manager->getConversationHandlerForGroup(*group);
            handler->connect();
        });
        return handler;
    };
    // The others' lists and handlers listen before C's link drops.
    const auto listedOn = [&](platform::Device& device) {
        std::optional<ChatConversation> listed;
        onMain(device, [&] {
            for (const auto& conversation : ChatManager::getInstance()->getAndStartConversationsHandler()->conversations()) {
                if (conversation.conversationId == groupId) listed = conversation;
            }
        });
        return listed;
    };
    auto toGroupA = groupHandlerOn(a);
    auto toGroupB = groupHandlerOn(b);
    auto toGroupC = groupHandlerOn(c);
    EXPECT_FALSE(listedOn(b));
    EXPECT_FALSE(listedOn(c));
    world.drain();

    setLink(c, false);
    std::vector<std::string> sentIds;
    const auto sent = [&sentIds](const ChatMessage& message, const platform::OptionalError& error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(message.status, ChatMessage::kStatusSent);
        sentIds.push_back(message.messageId.value_or(""));
    };
    onMain(a, [&] { toGroupA->sendTextMessage("hello team", sent); });
    world.drain();
    const platform::media::Image picture(12, 8);
    std::optional<ChatMessage> placeholder;
    std::optional<std::string> address;
    onMain(a, [&] {
        toGroupA->appendImagePlaceholderMessageWithImage(picture, std::nullopt,
            [&](const ChatMessage& message, const platform::OptionalError&) { placeholder = message; });
    });
    world.drain();
    ASSERT_TRUE(placeholder);
    onMain(a, [&] {
        toGroupA->uploadImage(picture, *placeholder->messageId + ".png",
            [&](const std::optional<std::string>& url, const platform::OptionalError& error) {
                EXPECT_FALSE(error);
                address = url;
            },
            [](double) {});
    });
    world.drain();
    ASSERT_TRUE(address);
    ChatMessage uploaded = *placeholder;
    uploaded.text = ChatMessage::imageTextPlaceholder(*address);
    uploaded.setImageURL(*address);
    uploaded.status = ChatMessage::kStatusSending;
    onMain(a, [&] { toGroupA->sendImagePlaceholderMessage(uploaded, sent); });
    world.drain();
    ASSERT_EQ(sentIds.size(), 2u);
    const std::string imageText = "Image: " + *address;

    // What a receiving member holds: both messages in order, delivered, the image with its address; the
    // list's entry and the store's conversation show the image as the last message.
    const auto holdsBoth = [&](platform::Device& device, const ChatConversationHandler& handler) {
        SCOPED_TRACE(device.name());
        std::vector<Heard> held;
        for (const auto& message : handler.messages()) held.push_back(heardOf(0, message));
        EXPECT_EQ(held, (std::vector<Heard>{{0, sentIds[0], ChatMessage::kStatusSent, "hello team"},
                                           {0, sentIds[1], ChatMessage::kStatusSent, imageText}}));
        if (handler.messages().size() == 2) {
            EXPECT_TRUE(handler.messages().back().typeImage());
            EXPECT_EQ(handler.messages().back().imageURL(), address);
        }
        for (std::size_t i = 0; i < sentIds.size(); ++i) {
            auto stored = storedMessage(device, sentIds[i]);
            ASSERT_TRUE(stored) << sentIds[i];
            EXPECT_EQ(stored->status, ChatMessage::kStatusSent);
            EXPECT_EQ(stored->text, i == 0 ? "hello team" : imageText);
        }
        EXPECT_EQ(storedMessage(device, sentIds[1])->imageURL(), address);
        auto listed = listedOn(device);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->last_message_text, imageText);
        auto stored = storedConversation(device, groupId);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->last_message_text, imageText);
        EXPECT_EQ(stored->status, listed->status);
    };
    EXPECT_EQ(statusesOf(*toGroupA), (std::vector<int32_t>{ChatMessage::kStatusSent, ChatMessage::kStatusSent}));
    holdsBoth(b, *toGroupB);
    EXPECT_TRUE(toGroupC->messages().empty());
    EXPECT_FALSE(listedOn(c));
    EXPECT_FALSE(storedMessage(c, sentIds[0]));
    setLink(c, true);
    holdsBoth(c, *toGroupC);
}

}  // namespace
}  // namespace tandivo::chat::test
