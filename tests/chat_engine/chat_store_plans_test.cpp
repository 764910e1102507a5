// Every statement the chat engine's three stores prepare, planned by SQLite against the stores' own files:
// none walks or sorts a table that grows with the member's history, but those named here with why; and run
// over two histories, none a road makes visits more rows over the larger (SQLite's own count of its steps),
// which an index range as wide as the history would. The plans are printed, so a reader sees how each
// statement reaches its rows.
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatContactsDB.h"
#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatDB.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatGroupsDB.h"
#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatUser.h"
#include "platform/foundation/log.h"
#include "platform/store/statement_plans.h"
#include "tests/support/chat_fixture.h"
#include "tests/support/plan_check.h"

namespace tandivo::chat::test {
namespace {

const tandivo::test::PlanRules kRules{
    {"messages", "conversations"},
    {{"contacts", "one row per member of the community, not per message: the list reads them all"},
     {"contact_name_suffixes", "one row per character of each contact's name: the search reads a range"},
     {"suffixes", "the suffixes of the names put in the index: one contact's, or each kept contact's once when a "
                  "file gets the index"},
     {"sqlite_master", "the file's schema, a few rows: asked once an open whether the names' index is there"},
     {"groups", "one row per group the member belongs to: the list reads them all"}},
    {{"select messageId, conversationId, sender, recipient, text_body, status, timestamp, type, channel_type, "
      "snapshot from messages order by timestamp desc limit 40",
      "the newest messages of every conversation: no road of the engine reads them"},
     {"SELECT conversationId, user, sender, sender_fullname, recipient, recipient_fullname, last_message_text, "
      "convers_with, convers_with_fullname, channel_type, is_new, timestamp, status, archived FROM conversations "
      "order by timestamp desc",
      "every conversation of the file, read whole once at the start of the list"}}};

ChatMessage message(const std::string& id, const std::string& conversationId = "B") {
    ChatMessage m;
    m.messageId = id;
    m.setConversationId(conversationId);
    m.sender = "A";
    m.recipient = "B";
    m.text = "hello";
    m.date = kMessageTime;
    m.status = ChatMessage::kStatusSent;
    return m;
}

ChatConversation conversation(const std::string& id = "B", const std::string& user = "A") {
    ChatConversation c;
    c.conversationId = id;
    c.user = user;
    c.date = kMessageTime;
    return c;
}

class ChatStorePlansTest : public ChatFixture {
protected:
    struct Record {
        std::vector<platform::store::QueryPlan> roads;  // the statements roads run, with their uses
        std::vector<platform::store::QueryPlan> all;    // and the reads of everything, planned
    };

    // Every operation of the three stores run once, as their callers do, on userId's files, over a history of
    // that many messages in the conversation with B and as many conversation rows.
    Record runEveryStatement(const std::string& userId, int history) {
        platform::store::StatementPlans record;
        Record plans;
        onMain([&] {
            auto& messages = ChatDB::getSharedInstance();
            ASSERT_TRUE(messages.createDBWithName(userId));
            for (int n = 0; n < history; ++n) {
                messages.insertMessage(message("h" + std::to_string(n)));
                messages.insertConversation(conversation("c" + std::to_string(n), userId));
            }
            messages.insertMessageIfNotExists(message("m1"));
            messages.insertMessage(message("m2"));
            messages.updateMessage("m1", ChatMessage::kStatusReceived);
            messages.updateMessage("m1", ChatMessage::kStatusReceived, "hello", "{}");
            messages.raiseMessageStatuses({{"m2", ChatMessage::kStatusReturnReceipt}});
            messages.getAllMessagesForConversation("B", 0, ChatDB::kRestoredMessages);
            messages.getMessageById("m1");
            messages.insertOrUpdateConversation(conversation("B", userId));
            messages.insertOrUpdateConversation(conversation("B", userId));
            messages.getAllConversationsForUser(userId, false, ChatDB::kRestoredArchivedConversations);
            messages.removeConversation("B");

            auto& contacts = ChatContactsDB::getSharedInstance();
            ASSERT_TRUE(contacts.createDBWithName(userId));
            contacts.insertOrUpdateContactSyncronized(ChatUser("B", "Bea Bianchi"), {});
            contacts.insertOrUpdateContactSyncronized(ChatUser("B", "Bea Bianchi"), {});
            contacts.getAllContacts();
            contacts.getMostRecentContact();
            contacts.getContactByIdSyncronized("B", [](std::optional<ChatUser>) {});
            contacts.getMultipleContactsByIdsSyncronized({"B", "C"}, [](std::vector<ChatUser>) {});
            contacts.searchContactsByFullnameSynchronized("Bea", [](std::vector<ChatUser>) {});
            contacts.removeContactSynchronized("B", {});

            auto& groups = ChatGroupsDB::getSharedInstance();
            ASSERT_TRUE(groups.createDBWithName(userId));
            ChatGroup group("g1", "Board");
            group.user = userId;
            group.owner = userId;
            group.members = {{userId, 1}};
            groups.insertOrUpdateGroupSyncronized(group, {});
            groups.insertOrUpdateGroupSyncronized(group, {});
            groups.getAllGroupsSyncronizedWithCompletion([](std::vector<ChatGroup>) {});
            groups.getAllGroupsForUser(userId);
            groups.getGroupByIdSyncronized("g1", [](std::optional<ChatGroup>) {});
            groups.removeGroupSyncronized("g1", [](bool) {});
        });
        world.drain();
        plans.roads = record.plans();
        // The reads of everything (the whole list of conversations, every conversation's newest, a whole
        // conversation and its removal) grow with the history by what they are for: their plans only.
        onMain([&] {
            auto& messages = ChatDB::getSharedInstance();
            messages.getAllMessagesForConversation("B");
            messages.getAllMessages();
            messages.getAllConversations();
            messages.getAllConversationsForUser(userId, true, 0);
            messages.getAllConversationsForUser(userId, false, 0);
            messages.removeAllMessagesForConversation("B");
        });
        world.drain();
        plans.all = record.plans();
        return plans;
    }

    platform::LogCapture quiet_;
};

TEST_F(ChatStorePlansTest, NoStatementWalksATableThatGrowsWithHistory) {
    configureSignedIn(a, "A");
    const Record smaller = runEveryStatement("A", 200);
    const Record larger = runEveryStatement("A2", 2'000);
    const auto& plans = larger.all;
    std::cout << tandivo::test::describePlans(plans);
    // The restore each open runs and a conversation's removal are the reads that grow with history.
    const auto planOf = [&](const std::string& start) {
        for (const auto& plan : plans) {
            if (plan.sql.find(start) != std::string::npos) return plan.steps;
        }
        return std::vector<std::string>{"(not run)"};
    };
    EXPECT_EQ(planOf("WHERE conversationId = ? order by timestamp desc limit ?,?"),
              std::vector<std::string>{
                  "SEARCH messages USING INDEX messages_by_conversation_time (conversationId=?)"});
    EXPECT_EQ(planOf("DELETE FROM messages WHERE conversationId = ?"),
              std::vector<std::string>{
                  "SEARCH messages USING INDEX messages_by_conversation_time (conversationId=?)"});
    const auto faults = tandivo::test::planFaults(plans, kRules);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    const auto grown = tandivo::test::stepFaults(smaller.roads, larger.roads, kRules);
    EXPECT_TRUE(grown.empty()) << ::testing::PrintToString(grown);
}

}  // namespace
}  // namespace tandivo::chat::test
