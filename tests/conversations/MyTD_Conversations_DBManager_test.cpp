// The conversation table on one signed-in Device: conversations of every type listed newest last message
// first with hidden ones left out, the newest-message rule, partial writes of counters, members and
// details, the typing mark kept by single-member writes, writes whose dictionary lacks the identifier, and
// rows kept apart per logged member.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "core/DB_Conversations.h"
#include "core/MyTD_CoreDataManager.h"
#include "platform/foundation/log.h"
#include "tests/core/data_layer_fixture.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Inputs are built so that expected values follow from the arguments, and most tests read the
// conversation back from the table as well as checking what a write returned, since an answer
// alone doesn't show that a row was stored.
class MyTD_Conversations_DBManagerTest : public test::DataLayerTest {
protected:
    // The manager is asked for on each call and not kept, so a test that changes the signed-in
    // member goes on with the one MyTandivo gives at that moment.
    MyTD_Conversations_DBManager& table() { return *MyTandivo::dbManager().conversationsDBManager(); }

    // A conversation node with its newest-message summary at lastMessageAt (none for 0).
    static json node(const std::string& conversationId, const std::string& type, int64_t lastMessageAt,
                     const std::string& availability = "") {
        // The name comes from the identifier and the message id from the time: c1 at 2000 gives
        // "name of c1" and "m2000", which the tests compare against. The counter starts at 1 so
        // that a later write of another number shows.
        json conversation = {
            {"details",
             {{"conversationId", conversationId},
              {"conversation_type", type},
              {"name", "name of " + conversationId},
              {"availability_status", availability}}},
            {"counters", {{"counter_messages", 1}}},
            {"users", {{"u1", {{"userId", "u1"}, {"status", "ACTIVE"}}}}},
        };
        // For 0 the key is left out altogether instead of being written with a zero time, so the
        // dictionary names no newest message at all.
        if (lastMessageAt > 0) {
            conversation["last_message"] = {{"messageId", "m" + std::to_string(lastMessageAt)},
                                            {"message_type", "TEXT"},
                                            {"timestamp_creation", lastMessageAt}};
        }
        return conversation;
    }

    // Goes through the dictionary form of the write, with the same identifier as argument and
    // inside the details. Storing an existing conversation again therefore puts its details,
    // counters and members back to the values of node().
    void store(const std::string& conversationId, const std::string& type, int64_t lastMessageAt,
               const std::string& availability = "") {
        table().insertUpdateConversation(conversationId, node(conversationId, type, lastMessageAt, availability));
    }

    // One-to-one c1 (newest at 3000), c2 (1000), c3 (no message) and a hidden h1 (9000); private group g1
    // (2000); public group p1 (5000).
    void storeFixture() {
        // The order of these writes matches no expected listing, so a listing that merely returned
        // rows as they were inserted would fail.
        store("c2", "1_V_1", 1000);
        store("g1", "PRIVATE_GROUP", 2000);
        store("c3", "1_V_1", 0);
        store("c1", "1_V_1", 3000);
        // Its time is the highest of all, so if hidden conversations were not left out, h1 would
        // head both the one-to-one list and the full list.
        store("h1", "1_V_1", 9000, "DISABLED");
        store("p1", "PUBLIC_GROUP", 5000);
    }

    // Keeps the order of the listing, so comparing the result checks the sorting as well as the
    // contents.
    static Ids ids(const std::vector<MyTD_Conversation>& conversations) {
        Ids listed;
        for (const MyTD_Conversation& conversation : conversations) {
            listed.push_back(conversation.details.conversationId);
        }
        return listed;
    }

    // The count has no condition and so covers the rows of all members, not just those of the one
    // signed in. A count that gives no value becomes -1, which can't pass for an empty table.
    int64_t rowCount() {
        return MyTandivo::coreDataManager()
            .countEntitiesOfType(DB_Conversations::kEntityName, std::nullopt)
            .value_or(-1);
    }

    // The message id is passed apart from the time, so a test can tell a new summary from the
    // stored one even when both have the same time.
    static MyTD_Conversation_LastMessage summaryAt(int64_t created, const std::string& messageId) {
        MyTD_Conversation_LastMessage summary;
        summary.messageId = messageId;
        summary.message_type = "TEXT";
        summary.timestamp_creation = created;
        return summary;
    }

    platform::LogCapture quiet_;
};

TEST_F(MyTD_Conversations_DBManagerTest, EachTypeIsListedNewestLastMessageFirstWithoutHiddenOnes) {
    storeFixture();
    EXPECT_EQ(ids(table().getAllConversationsOfType("1_V_1")), (Ids{"c1", "c2", "c3"}));
    EXPECT_EQ(ids(table().getAllConversationsOfType("PRIVATE_GROUP")), Ids{"g1"});
    EXPECT_EQ(ids(table().getAllConversationsOfType("PUBLIC_GROUP")), Ids{"p1"});
    EXPECT_EQ(ids(table().getAllConversationsOfType("OTHER")), Ids{});
    // Across types the time alone decides: 5000, 3000, 2000, 1000, and then c3, which has no
    // message.
    EXPECT_EQ(ids(table().getAllConversations()), (Ids{"p1", "c1", "g1", "c2", "c3"}));

    const auto hidden = table().getConversationById("h1");
    ASSERT_TRUE(hidden) << "a hidden conversation is still found by id";
    EXPECT_FALSE(hidden->details.isStatusAvailable());
    EXPECT_FALSE(table().getConversationById("zz"));
}

TEST_F(MyTD_Conversations_DBManagerTest, ARowRebuildsToTheConversationThatWasStored) {
    MyTD_Conversation conversation;
    conversation.setFromDictionary(node("c1", "PRIVATE_GROUP", 1500));
    // node() leaves these fields out or unset. They get values here so that the equality checks
    // below would notice one lost on the way into the row or back.
    conversation.details.postId = "post1";
    conversation.details.with_admin = "DISABLED";
    conversation.users.elements.front().timestamp_lastWriting = 77;

    const MyTD_Conversation stored = table().insertUpdateConversation(conversation);
    EXPECT_EQ(stored, conversation);
    EXPECT_EQ(table().getConversationById("c1"), conversation);

    // Reads the columns of the row itself, which the rebuilt conversation would not show: the type
    // has a column of its own, and the owner is the signed-in member.
    const auto row = table().getDBConversationById("c1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(DB_Conversations::conversation_type), "PRIVATE_GROUP");
    EXPECT_EQ(row->text(DB_Conversations::ownerId), userId_);
}

TEST_F(MyTD_Conversations_DBManagerTest, AnOlderSummaryIsIgnoredAndAnEqualOrNewerOneReplacesIt) {
    struct Case {
        int64_t created;
        bool replaces;
    };
    // The times sit just below, at and just above the stored 2000, so the equal case pins down
    // that a tie goes to the incoming summary.
    for (const Case test : {Case{1999, false}, Case{2000, true}, Case{2001, true}}) {
        // Stored anew on each pass, so that every case meets m2000 and not the summary left by the
        // pass before.
        store("c1", "1_V_1", 2000);
        table().insertUpdateConversationLastMessage(summaryAt(test.created, "new"), "c1");
        const auto stored = table().getConversationById("c1");
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->last_message.messageId, test.replaces ? "new" : "m2000") << test.created;
        EXPECT_EQ(stored->last_message.timestamp_creation, test.replaces ? test.created : 2000) << test.created;
        EXPECT_EQ(stored->details.name, "name of c1") << "the other parts stay";
    }

    table().insertUpdateConversationLastMessage(summaryAt(10, "first"), "c9");
    EXPECT_EQ(table().getConversationById("c9")->last_message.messageId, "first")
        << "a conversation without a row takes any summary";

    // The last pass left c1 with a summary at 2001, yet this one at 5 replaces it. The order of
    // arguments picks the overload: summary first compares times, identifier first with a
    // dictionary does not.
    const MyTD_Conversation_LastMessage older =
        table().insertUpdateConversationLastMessage("c1", summaryAt(5, "forced").getDictionary(DATA_FOR_DATABASE));
    EXPECT_EQ(older.messageId, "forced") << "the dictionary form replaces whatever its time";
}

TEST_F(MyTD_Conversations_DBManagerTest, AWholeRecordReplacesEveryPartAndADictionaryOnlyThePartsItNames) {
    store("c1", "1_V_1", 2000);
    // Names the counters alone, so the summary and the details must come from the stored row.
    table().insertUpdateConversation("c1", {{"counters", {{"counter_messages", 5}}}});
    auto stored = table().getConversationById("c1");
    EXPECT_EQ(stored->counters.counter_messages, 5);
    EXPECT_EQ(stored->last_message.timestamp_creation, 2000);
    EXPECT_EQ(stored->details.name, "name of c1");

    MyTD_Conversation withoutSummary = *stored;
    // An empty summary is older than the stored one at 2000, so this also shows that the
    // newest-message rule does not hold back a whole record.
    withoutSummary.last_message = {};
    table().insertUpdateConversation(withoutSummary);
    EXPECT_EQ(table().getConversationById("c1")->last_message, MyTD_Conversation_LastMessage{})
        << "the whole record always carries its summary, empty or not";
}

TEST_F(MyTD_Conversations_DBManagerTest, APartWrittenBeforeTheConversationMakesARowWithTheIdAlone) {
    MyTD_Conversation_Counters counters;
    counters.counter_messages = 4;
    table().insertUpdateConversationCounters(counters, "c1");
    table().insertUpdateConversationUser("c2", "u1", {{"userId", "u1"}, {"status", "PENDING"}});

    for (const std::string id : {"c1", "c2"}) {
        const auto stored = table().getConversationById(id);
        ASSERT_TRUE(stored) << id;
        EXPECT_EQ(stored->details.conversationId, id);
        EXPECT_EQ(stored->details.conversation_type, "");
        EXPECT_EQ(table().getDBConversationById(id)->text(DB_Conversations::conversation_type), "") << id;
    }
    EXPECT_EQ(table().getConversationById("c1")->counters.counter_messages, 4);
    // With an empty type the row matches none of the three lists, so a part that arrives early
    // does not show up there as a half-filled conversation.
    for (const std::string type : {"1_V_1", "PRIVATE_GROUP", "PUBLIC_GROUP"}) {
        EXPECT_EQ(ids(table().getAllConversationsOfType(type)), Ids{}) << type;
    }
}

TEST_F(MyTD_Conversations_DBManagerTest, AMemberWriteUpdatesInPlaceAndKeepsTheTypingMark) {
    table().insertUpdateConversationUsers("c1", {
        {"u1", {{"userId", "u1"}, {"status", "PENDING"}, {"timestamp_lastWriting", 500}, {"timestamp_invited", 10}}},
        {"u2", {{"userId", "u2"}, {"status", "ACTIVE"}, {"timestamp_lastWriting", 600}}},
    });

    // The write brings 900 for the typing mark while the row holds 500. Only that field keeps its
    // stored value; the status and the other times are taken from the dictionary.
    const auto member = table().insertUpdateConversationUser("c1", "u1", {
        {"userId", "u1"}, {"status", "ACTIVE"}, {"timestamp_lastWriting", 900},
        {"timestamp_status_update", 20}, {"timestamp_invited", 10}, {"timestamp_joined", 30}});
    ASSERT_TRUE(member);
    EXPECT_EQ(member->status, "ACTIVE");
    EXPECT_EQ(member->timestamp_joined, 30);
    EXPECT_EQ(member->timestamp_status_update, 20);
    EXPECT_EQ(member->timestamp_lastWriting, 500) << "the stored typing mark stays";

    const auto stored = table().getConversationById("c1");
    ASSERT_EQ(stored->users.elements.size(), 2u) << "updated in place, not appended";
    EXPECT_EQ(stored->users.elements.front().userId, "u1");
    // The returned member equals the stored one, so a caller gets the kept mark of 500 and not the
    // 900 it passed in.
    EXPECT_EQ(*stored->users.getUserById("u1"), *member);

    MyTD_Conversation_User newcomer;
    newcomer.setFromDictionary({{"status", "PENDING"}, {"timestamp_invited", 40}});
    const auto added = table().insertUpdateConversationUser("c1", "u3", newcomer.getDictionary(DATA_FOR_DATABASE));
    ASSERT_TRUE(added) << "a member named by no dictionary id takes the given one";
    EXPECT_EQ(added->userId, "u3");
    EXPECT_EQ(table().getConversationById("c1")->users.elements.size(), 3u);

    // Naming u2 alone drops u1 and u3, and its mark goes from 600 to 700, where a single-member
    // write would have kept 600.
    const MyTD_Conversation_Users replaced = table().insertUpdateConversationUsers(
        "c1", {{"u2", {{"userId", "u2"}, {"status", "LEFT"}, {"timestamp_lastWriting", 700}}}});
    ASSERT_EQ(replaced.elements.size(), 1u) << "the whole list is replaced";
    EXPECT_EQ(replaced.elements.front().timestamp_lastWriting, 700) << "a list write takes the typing marks";
    EXPECT_EQ(table().getConversationById("c1")->users, replaced);
}

TEST_F(MyTD_Conversations_DBManagerTest, AWriteWithoutAnInnerIdentifierIsStoredUnderTheGivenOne) {
    const json withoutId = {{"details", {{"name", "no id inside"}, {"conversation_type", "1_V_1"}}}};
    const MyTD_Conversation stored = table().insertUpdateConversation("c1", withoutId);
    EXPECT_EQ(stored.details.conversationId, "c1");
    const auto row = table().getConversationById("c1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->details.name, "no id inside");
    EXPECT_EQ(ids(table().getAllConversationsOfType("1_V_1")), Ids{"c1"});

    const MyTD_Conversation_Details details = table().insertUpdateConversationDetails("c2", {{"name", "also none"}});
    EXPECT_EQ(details.conversationId, "c2");
    EXPECT_EQ(table().getConversationById("c2")->details.name, "also none");
    // One row each for c1 and c2. A third would mean that one of the writes had also stored a row
    // under an empty identifier.
    EXPECT_EQ(rowCount(), 2) << "no row without identifier";

    // The argument is only a fallback: given c3 outside and c4 inside, the row is found under c4.
    table().insertUpdateConversation("c3", {{"details", {{"conversationId", "c4"}}}});
    EXPECT_TRUE(table().getConversationById("c4")) << "an identifier inside the details decides the row";
}

TEST_F(MyTD_Conversations_DBManagerTest, ADetailsWriteKeepsThePostLink) {
    table().insertUpdateConversationDetails("p1", {{"conversationId", "p1"}, {"postId", "post1"}, {"name", "A"}});
    // Leaves postId out, which must not clear the stored link, while the name it does carry
    // replaces "A".
    table().insertUpdateConversationDetails("p1", {{"conversationId", "p1"}, {"name", "B"}});
    const auto stored = table().getConversationById("p1");
    EXPECT_EQ(stored->details.postId, "post1");
    EXPECT_EQ(stored->details.name, "B");
}

TEST_F(MyTD_Conversations_DBManagerTest, RowsBelongToTheMemberWhoStoredThem) {
    storeFixture();
    // From here on the new member is the one signed in, so the same identifiers are looked up
    // among that member's rows.
    signUp("bruno@example.com");
    EXPECT_FALSE(table().getConversationById("c1"));
    EXPECT_FALSE(table().getDBConversationById("c1"));
    EXPECT_EQ(ids(table().getAllConversations()), Ids{});

    store("c1", "1_V_1", 100);
    EXPECT_EQ(ids(table().getAllConversations()), Ids{"c1"});
    // Six rows from storeFixture(), the hidden one included, plus the new c1. Had the second write
    // landed on the first member's c1, the count would have stayed at 6.
    EXPECT_EQ(rowCount(), 7) << "the second member's c1 is a row of its own";
}

TEST_F(MyTD_Conversations_DBManagerTest, WithNobodyLoggedInNothingIsStoredButTheMergeIsAnswered) {
    ASSERT_FALSE(device_->shared<platform::cloud::AuthClient>().signOut());
    const MyTD_Conversation answered = table().insertUpdateConversation("c1", node("c1", "1_V_1", 100));
    EXPECT_EQ(answered.details.name, "name of c1");
    // Because the count ignores the owner, 0 also rules out a row stored with no owner, which the
    // listing below might not show.
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(ids(table().getAllConversations()), Ids{});
}

}  // namespace
}  // namespace tandivo
