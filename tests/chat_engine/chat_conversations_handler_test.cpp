#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatService.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "tests/support/chat_engine_fixture.h"
#include "tests/support/chat_trace_shown.h"
#include "tests/support/json.h"
#include "tests/support/moved_clock.h"

namespace tandivo::chat::test {
namespace {

using H = ChatConversationsHandler;

class ChatConversationsHandlerTest : public ChatSessionFixture {
protected:
    platform::cloud::DatabaseServer& server() { return world.world().shared<platform::cloud::DatabaseServer>(); }

    std::shared_ptr<H> listOn(platform::Device& device) {
        std::shared_ptr<H> handler;
        onMain(device, [&] { handler = ChatManager::getInstance()->getAndStartConversationsHandler(); });
        world.drain();
        return handler;
    }

    // A sends text to B through A's handler, and everything settles.
    void aSends(const std::string& text) {
        auto toB = handlerOn(a, "B");
        onMain([&] { toB->sendTextMessage(text, nullptr); });
        world.drain();
    }

    // A conversation node of B's list as the backend writes it.
    static nlohmann::json node(const std::string& other, int64_t timestamp, int status = 1, bool isNew = true) {
        return {{"recipient", "B"}, {"recipient_fullname", "B Name"}, {"sender", other}, {"sender_fullname", other + " Name"},
                {"last_message_text", "from " + other}, {"timestamp", timestamp}, {"status", status},
                {"channel_type", "direct"}, {"is_new", isNew}};
    }
    void placeOnB(const std::string& list, const std::string& other, const nlohmann::json& value) {
        place("apps/chat/users/B/" + list + "/" + other, value);
        world.drain();
    }

    static std::vector<std::string> idsOf(const H::Conversations& conversations) {
        std::vector<std::string> ids;
        for (const auto& conversation : conversations) ids.push_back(conversation.conversationId.value_or(""));
        return ids;
    }

    // A conversation row of B's store, as an earlier session left it.
    void storeOnB(const std::string& id, int64_t date, bool archived) {
        ChatConversation conversation;
        conversation.conversationId = id;
        conversation.key = id;
        conversation.user = "B";
        conversation.sender = id;
        conversation.recipient = "B";
        conversation.last_message_text = "stored " + id;
        conversation.date = date;
        conversation.archived = archived;
        conversation.status = 2;
        onMain(b, [&] { ASSERT_TRUE(ChatDB::getSharedInstance().insertConversation(conversation)); });
    }
};

TEST_F(ChatConversationsHandlerTest, BsListFollowsAsConversationThroughNewMessagesReadMarksAndTheOpenScreen) {
    auto list = listOn(b);
    EXPECT_TRUE(list->connected());
    EXPECT_EQ(listOn(b), list) << "one list handler per session";
    auto heard = record(b, list, {H::kEventAdded, H::kEventRemoved, H::kEventMovedToTop, H::kEventChangedInPlace});

    aSends("hi");
    ASSERT_FALSE(heard->empty());
    EXPECT_EQ(heard->front().event, H::kEventAdded);
    EXPECT_EQ(heard->front().id, "A");
    EXPECT_TRUE(heard->front().isNew);
    EXPECT_EQ(idsOf(list->conversations()), std::vector<std::string>{"A"});
    ASSERT_TRUE(storedConversation(b, "A"));
    EXPECT_TRUE(storedConversation(b, "A")->is_new);
    EXPECT_FALSE(storedConversation(b, "A")->archived);

    // Another conversation comes in newer, so A's stands second.
    placeOnB("conversations", "C", node("C", world.world().nowMs() + 1000));
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"C", "A"}));

    // The read mark alone: in place.
    heard->clear();
    onMain(b, [&] {
        ChatManager::getInstance()->updateConversationIsNew(*list->conversations()[1].ref(), false);
    });
    world.drain();
    ASSERT_FALSE(heard->empty());
    EXPECT_EQ(heard->back().event, H::kEventChangedInPlace);
    EXPECT_EQ(heard->back().id, "A");
    EXPECT_EQ(heard->back().index, 1);
    EXPECT_FALSE(heard->back().isNew);
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"C", "A"}));
    EXPECT_FALSE(storedConversation(b, "A")->is_new);

    // A newer message: to the top, announced with the index it left.
    world.advance(5000);
    heard->clear();
    aSends("again");
    ASSERT_FALSE(heard->empty());
    const auto moved = std::find_if(heard->begin(), heard->end(), [](const Heard& h) { return h.event == H::kEventMovedToTop; });
    ASSERT_NE(moved, heard->end());
    EXPECT_EQ(moved->id, "A");
    EXPECT_EQ(moved->index, 1);
    EXPECT_EQ(moved->text, "again");
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(storedConversation(b, "A")->last_message_text, "again");

    // With A's conversation on screen an arriving message is written back as read.
    onMain(b, [&] { list->setCurrentOpenConversationId(std::string("A")); });
    world.advance(5000);
    heard->clear();
    aSends("while open");
    ASSERT_FALSE(heard->empty());
    EXPECT_FALSE(heard->back().isNew);
    EXPECT_EQ(server().value("apps/chat/users/B/conversations/A/is_new"), false);
    EXPECT_FALSE(list->conversations().front().is_new);
    EXPECT_FALSE(storedConversation(b, "A")->is_new);
}

TEST_F(ChatConversationsHandlerTest, ArchivingRemovesTheRowAtOnceThenTheBackendsMoveGivesEvents1And4) {
    auto list = listOn(b);
    aSends("hi");
    ASSERT_EQ(idsOf(list->conversations()), std::vector<std::string>{"A"});
    auto heard = record(b, list, {H::kEventAdded, H::kEventRemoved, H::kEventArchivedAdded, H::kEventArchivedRemoved});

    const ChatConversation conversation = list->conversations().front();
    int index = -2;
    onMain(b, [&] { index = list->removeLocalConversation(conversation); });
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(list->conversations().empty());
    EXPECT_FALSE(storedConversation(b, "A"));
    onMain(b, [&] { EXPECT_EQ(list->removeLocalConversation(conversation), -1) << "not held any more"; });

    platform::OptionalError archiveError = platform::Error{"unanswered", 0, ""};
    onMain(b, [&] { ChatService::archiveConversation(conversation, [&](const platform::OptionalError& e) { archiveError = e; }); });
    world.drain();
    ASSERT_FALSE(archiveError) << archiveError->text();

    std::vector<int> events;
    for (const auto& h : *heard) events.push_back(h.event);
    // One write moves the node; which list hears of it first is not fixed.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<int>{H::kEventRemoved, H::kEventArchivedAdded}));
    EXPECT_EQ(idsOf(list->archivedConversations()), std::vector<std::string>{"A"});
    EXPECT_TRUE(list->archivedConversations().front().archived);
    ASSERT_TRUE(storedConversation(b, "A"));
    EXPECT_TRUE(storedConversation(b, "A")->archived);

    // Out of the archive: stored as active again, and back in the active list once the node returns.
    heard->clear();
    ASSERT_FALSE(server().setValue("apps/chat/users/B/archived_conversations/A", nullptr));
    world.drain();
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ(heard->front().event, H::kEventArchivedRemoved);
    EXPECT_TRUE(list->archivedConversations().empty());
    EXPECT_FALSE(storedConversation(b, "A")->archived);
}

TEST_F(ChatConversationsHandlerTest, ARestoreHoldsEveryActiveRowAndTheNewest150ArchivedAndConnectDoesNotCopy) {
    for (int i = 0; i < 200; ++i) storeOnB(platform::format("x%@", {1000 + i}), 1000 + i, true);
    for (int i = 0; i < 160; ++i) storeOnB(platform::format("c%@", {1000 + i}), 5000 + i, false);
    // The newest active one is also in the cloud: delivered again from the start value.
    place("apps/chat/users/B/conversations/c1159", node("c1159", 5159));

    onMain(b, [&] { ChatManager::getInstance()->conversationsHandler = std::make_shared<H>("chat", ChatUser("B", "B")); });
    auto restoredOnly = managerOn(b)->conversationsHandler;
    onMain(b, [&] { restoredOnly->restoreConversationsFromDB(); });
    ASSERT_EQ(restoredOnly->archivedConversations().size(), 150u);
    EXPECT_EQ(restoredOnly->archivedConversations().front().conversationId, "x1199");
    EXPECT_EQ(restoredOnly->archivedConversations().back().conversationId, "x1050");
    EXPECT_EQ(restoredOnly->conversations().size(), 160u);
    EXPECT_EQ(restoredOnly->conversations().front().conversationId, "c1159");

    auto heard = record(b, restoredOnly, {H::kEventAdded});
    onMain(b, [&] { restoredOnly->connect(); });
    world.drain();
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ(heard->front().id, "c1159");
    EXPECT_EQ(restoredOnly->conversations().size(), 160u);
    EXPECT_EQ(restoredOnly->conversations().front().last_message_text, "from c1159");
    std::vector<ChatConversation> rows;
    onMain(b, [&] { rows = ChatDB::getSharedInstance().getAllConversationsForUser("B", false, 0); });
    EXPECT_EQ(rows.size(), 160u);
}

TEST_F(ChatConversationsHandlerTest, CloudRulesOfAddedAndChangedConversations) {
    auto list = listOn(b);
    auto heard = record(b, list, {H::kEventAdded, H::kEventMovedToTop, H::kEventChangedInPlace});

    // Status 0 from the cloud reads as 2 when added, and stays as read when changed.
    placeOnB("conversations", "Z", node("Z", 1000, 0));
    ASSERT_EQ(heard->size(), 1u);
    EXPECT_EQ(heard->back().status, 2);
    ASSERT_FALSE(server().update("apps/chat/users/B/conversations/Z", {{"status", 0}, {"last_message_text", "z2"}}));
    world.drain();
    EXPECT_EQ(heard->back(), (Heard{H::kEventChangedInPlace, "Z", 0, "z2", 0, true}));
    EXPECT_EQ(storedConversation(b, "Z")->status, 0);

    // Snapshots of the wrong shape are dropped when added, a missing status included.
    heard->clear();
    auto withoutStatus = node("Q", 2000);
    withoutStatus.erase("status");
    auto textTimestamp = node("R", 2000);
    textTimestamp["timestamp"] = "later";
    for (const auto& [id, value] : std::vector<std::pair<std::string, nlohmann::json>>{
             {"Q", withoutStatus}, {"R", textTimestamp}, {"S", "a plain text"}, {"T", nlohmann::json::array({1})}}) {
        placeOnB("conversations", id, value);
        placeOnB("archived_conversations", id, value);
    }
    EXPECT_TRUE(heard->empty());
    EXPECT_EQ(idsOf(list->conversations()), std::vector<std::string>{"Z"});
    EXPECT_TRUE(list->archivedConversations().empty());
    EXPECT_FALSE(storedConversation(b, "Q"));

    // A change of a conversation the list does not hold (older than the listener's start) is stored and
    // announced as moved, from index 0.
    onMain(b, [&] { list->dispose(); });
    auto fresh = std::make_shared<H>("chat", ChatUser("B", "B"));
    place("apps/chat/users/B/conversations/old", node("old", 10));
    onMain(b, [&] { fresh->restoreConversationsFromDB(); fresh->connect(); });
    world.drain();
    auto heardFresh = record(b, fresh, {H::kEventAdded, H::kEventMovedToTop, H::kEventChangedInPlace});
    ASSERT_FALSE(server().update("apps/chat/users/B/conversations/old", {{"last_message_text", "old news"}}));
    world.drain();
    ASSERT_EQ(heardFresh->size(), 1u);
    EXPECT_EQ(heardFresh->front().event, H::kEventMovedToTop);
    EXPECT_EQ(heardFresh->front().index, 0);
    EXPECT_EQ(storedConversation(b, "old")->last_message_text, "old news");
}

// The debugging dump lists every stored conversation, newest first, with its owner and its date in UTC
// whatever the Device's zone, between its header and end lines.
class ListClockMoved : public ChatConversationsHandlerTest,
                       public ::testing::WithParamInterface<tandivo::test::MovedClock> {};

// B's phone writes a row of its own (a group whose creation the cloud refused), its clock off the cloud's,
// and its engine stops; A writes to B meanwhile: B's list after a restart shows A's row as the cloud has it.
TEST_P(ListClockMoved, ARowWrittenWhileStoppedIsShownAfterARestart) {
    const auto& clock = GetParam();
    place("/apps/chat/groups/taken", {{"owner", "A"}, {"name", "Other"}, {"members", {{"A", 1}}}});
    clock.beforeStart(b);
    auto list = listOn(b);
    clock.whileRunning(b);
    aSends("ciao");
    ASSERT_EQ(idsOf(list->conversations()), std::vector<std::string>{"A"});
    world.advance(1000);
    onMain(b, [&] {
        ChatGroup group("taken", "Team");
        group.owner = "B";
        group.user = "B";
        group.members = ChatGroup::membersArray2Dictionary({"A", "B"});
        ChatManager::getInstance()->createGroup(group, nullptr);
    });
    world.drain();
    ASSERT_TRUE(storedConversation(b, "taken"));
    ASSERT_EQ(storedConversation(b, "taken")->status, 0);
    onMain(b, [] { ChatManager::getInstance()->dispose(); });
    list.reset();
    world.drain();

    world.advance(1000);
    aSends("come stai?");
    configureSignedIn(b, "B");
    list = listOn(b);
    const auto& shown = list->conversations();
    const auto fromA = std::find_if(shown.begin(), shown.end(), [](const auto& held) { return held.conversationId == "A"; });
    ASSERT_NE(fromA, shown.end());
    EXPECT_EQ(fromA->last_message_text, "come stai?");
    ASSERT_TRUE(storedConversation(b, "A"));
    EXPECT_EQ(storedConversation(b, "A")->last_message_text, "come stai?");
}

INSTANTIATE_TEST_SUITE_P(Clocks, ListClockMoved, ::testing::ValuesIn(tandivo::test::movedClocks()),
                         tandivo::test::movedClockName<::testing::TestParamInfo<tandivo::test::MovedClock>>);

// A store an earlier version left, with no point of the cloud's kept: the row B's phone wrote for a group whose
// creation failed, dated 2 minutes ahead, is no start; the newest row the cloud delivered is.
TEST_F(ChatConversationsHandlerTest, AStoreWithoutAKeptPointStartsAtItsNewestRowFromTheCloud) {
    const int64_t now = world.world().nowMs();
    storeOnB("C", now - 10'000, false);
    place("apps/chat/users/B/conversations/C", node("C", now - 10'000));
    ChatConversation failed;
    failed.conversationId = "taken";
    failed.key = "taken";
    failed.user = "B";
    failed.last_message_text = "Errore";
    failed.channel_type = "group";
    failed.date = now + 120'000;
    failed.status = 0;
    onMain(b, [&] { ASSERT_TRUE(ChatDB::getSharedInstance().insertConversation(failed)); });
    place("apps/chat/users/B/conversations/A", node("A", now - 5'000));

    auto list = listOn(b);
    // C again (the start is inclusive), then A, each to the top.
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "C", "taken"}));
    ASSERT_TRUE(storedConversation(b, "A"));
}

// The point kept says where the held rows end: with none held (the store emptied) the whole list comes again.
TEST_F(ChatConversationsHandlerTest, AnEmptiedStoreReadsTheWholeListAgain) {
    const int64_t now = world.world().nowMs();
    place("apps/chat/users/B/conversations/C", node("C", now - 10'000));
    place("apps/chat/users/B/conversations/A", node("A", now - 5'000));
    auto list = listOn(b);
    ASSERT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "C"}));
    onMain(b, [] { ChatManager::getInstance()->dispose(); });
    list.reset();
    onMain(b, [] {
        ASSERT_TRUE(ChatDB::getSharedInstance().removeConversation("A"));
        ASSERT_TRUE(ChatDB::getSharedInstance().removeConversation("C"));
    });

    configureSignedIn(b, "B");
    list = listOn(b);
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "C"}));
}

// A row changed in place (read on this phone, its time unchanged) leaves the list's start at its newest row:
// after a restart the list hears that row again (the start is inclusive), not every row since the changed one.
TEST_F(ChatConversationsHandlerTest, ARowChangedInPlaceLeavesTheListsStartAtItsNewestRow) {
    const int64_t now = world.world().nowMs();
    place("apps/chat/users/B/conversations/C", node("C", now - 30'000));
    place("apps/chat/users/B/conversations/D", node("D", now - 20'000));
    place("apps/chat/users/B/conversations/A", node("A", now - 10'000));
    auto list = listOn(b);
    ASSERT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "D", "C"}));
    onMain(b, [&] { ChatManager::getInstance()->updateConversationIsNew(*list->conversations()[2].ref(), false); });
    world.drain();
    ASSERT_FALSE(storedConversation(b, "C")->is_new);
    onMain(b, [] { ChatManager::getInstance()->dispose(); });
    list.reset();
    world.drain();

    const ChatTraceShown trace;  // what the list heard, read in the engine's trace
    platform::LogCapture log;
    configureSignedIn(b, "B");
    list = listOn(b);
    std::vector<std::string> heard;
    for (const auto& line : log.lines()) {
        if (line.rfind("NEW CONVERSATION SNAPSHOT: ", 0) == 0) heard.push_back(line.substr(27, 1));
    }
    EXPECT_EQ(heard, std::vector<std::string>{"A"});
    EXPECT_EQ(idsOf(list->conversations()), (std::vector<std::string>{"A", "D", "C"}));
}

TEST_F(ChatConversationsHandlerTest, TheDumpLogsEveryStoredConversationNewestFirstInUtc) {
    const ChatTraceShown trace;  // what the engine did, read in its trace
    pinLocale(b, "it-IT", "Europe/Rome");
    storeOnB("C", 1765584000123, false);
    storeOnB("A", 1765670400000, true);
    platform::LogCapture log;
    onMain(b, [] { ChatConversationsHandler::printAllConversations(); });
    std::vector<std::string> dump;
    bool inside = false;
    for (const auto& line : log.lines()) {
        if (line == "***** CONVERSATIONS DUMP **************************") inside = true;
        if (inside && (line.rfind("*****", 0) == 0 || line.rfind("id: ", 0) == 0)) dump.push_back(line);
        if (line == "******************************* END.") inside = false;
    }
    EXPECT_EQ(dump, (std::vector<std::string>{"***** CONVERSATIONS DUMP **************************",
                                              "id: A, user: B date: 2025-12-14 00:00:00 +0000",
                                              "id: C, user: B date: 2025-12-13 00:00:00 +0000",
                                              "******************************* END."}));
}

TEST_F(ChatConversationsHandlerTest, DisposeEndsEveryListenerAndObserver) {
    auto list = listOn(b);
    placeOnB("conversations", "C", node("C", 1000));
    auto heard = record(b, list, {H::kEventAdded, H::kEventRemoved, H::kEventMovedToTop, H::kEventChangedInPlace,
                                  H::kEventArchivedAdded, H::kEventArchivedRemoved});
    onMain(b, [&] { list->dispose(); });
    EXPECT_FALSE(list->connected());

    placeOnB("conversations", "D", node("D", 2000));
    ASSERT_FALSE(server().update("apps/chat/users/B/conversations/C", {{"timestamp", 3000}}));
    placeOnB("archived_conversations", "E", node("E", 2000));
    world.drain();
    EXPECT_EQ(idsOf(list->conversations()), std::vector<std::string>{"C"});
    EXPECT_TRUE(list->archivedConversations().empty());
    EXPECT_TRUE(heard->empty());
    EXPECT_FALSE(storedConversation(b, "D"));
}

TEST_F(ChatConversationsHandlerTest, WithoutASessionUserTheListsListenToNothing) {
    onMain(b, [] { ChatManager::getInstance()->loggedUser.reset(); });
    // Without the check the lists would be apps/chat/users/conversations, a user named "conversations"; open
    // rules, so only the engine's own check keeps it out.
    ASSERT_FALSE(server().setRules(nlohmann::json{{"rules", {{".read", true}, {".write", true}}}}));
    place("apps/chat/users/conversations/conversations/X", node("X", 1000));
    auto list = listOn(b);
    EXPECT_FALSE(list->connected());
    EXPECT_TRUE(list->conversations().empty());
}

TEST(ChatConversationsListTest, ListOperations) {
    const auto conversation = [](const std::string& id, int64_t date) {
        ChatConversation c;
        c.conversationId = id;
        c.date = date;
        return c;
    };
    struct Case {
        const char* name;
        std::function<int(H::Conversations&)> apply;
        std::vector<std::string> ids;
        int answer;
    };
    const std::vector<Case> cases = {
        {"insert a new one at the top", [&](H::Conversations& l) { H::insertConversationInMemory(conversation("n", 9), l); return 0; },
         {"n", "a", "b", "c"}, 0},
        {"insert a held one replaces it at the top", [&](H::Conversations& l) { H::insertConversationInMemory(conversation("b", 2), l); return 0; },
         {"b", "a", "c"}, 0},
        {"update with the same date stays in place", [&](H::Conversations& l) { H::updateConversationInMemory(conversation("b", 2), l); return 0; },
         {"a", "b", "c"}, 0},
        {"update with another date moves to the top", [&](H::Conversations& l) { H::updateConversationInMemory(conversation("c", 9), l); return 0; },
         {"c", "a", "b"}, 0},
        {"update of one not held changes nothing", [&](H::Conversations& l) { H::updateConversationInMemory(conversation("n", 9), l); return 0; },
         {"a", "b", "c"}, 0},
        {"remove answers the former index", [&](H::Conversations& l) { return H::removeConversationInMemory(conversation("b", 0), l); },
         {"a", "c"}, 1},
        {"remove of one not held answers -1", [&](H::Conversations& l) { return H::removeConversationInMemory(conversation("n", 0), l); },
         {"a", "b", "c"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        H::Conversations list = {conversation("a", 3), conversation("b", 2), conversation("c", 1)};
        EXPECT_EQ(c.apply(list), c.answer);
        std::vector<std::string> ids;
        for (const auto& held : list) ids.push_back(*held.conversationId);
        EXPECT_EQ(ids, c.ids);
    }
}

}  // namespace
}  // namespace tandivo::chat::test
