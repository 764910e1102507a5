// The message table on one store of a few messages: every query against its expected ids, the unread
// counts around a read, the local status kept across deliveries, the partial rows of status and recipient
// writes, and rows kept apart per logged member.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "core/DB_Messages.h"
#include "core/MyTD_CoreDataManager.h"
#include "platform/foundation/log.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;

// The helpers write straight into the table, as a delivery would, and read back through its
// queries. Both depend on who is logged in: userId_ is the fixture's member and counts as the
// sender of own messages, while "bob" is just a sender id.
class MyTD_Messages_DBManagerTest : public test::DataLayerTest {
protected:
    MyTD_Messages_DBManager& table() { return *MyTandivo::dbManager().messagesDBManager(); }

    // A message node as the cloud delivers it.
    static json delivered(const std::string& messageId, const std::string& conversationId,
                          const std::string& conversationType, const std::string& messageType, int64_t created,
                          const std::string& senderId, const std::string& availability = "") {
        // Creation and update time are the same value, so one number places the message in time.
        // The media part is empty even for type "MEDIA", because the queries tested here go by
        // message_type.
        return {{"details",
                 {{"messageId", messageId},
                  {"conversationId", conversationId},
                  {"conversation_type", conversationType},
                  {"message_type", messageType},
                  {"senderId", senderId},
                  {"sender_fullname", "Someone"},
                  {"timestamp_creation", created},
                  {"text", "text of " + messageId},
                  {"timestamp_update", created},
                  {"availability_status", availability}}},
                {"media", json::object()},
                {"recipients", {{"bob", {{"userId", "bob"}, {"status", "SENT"}, {"timestamp_update", created}}}}}};
    }

    void deliver(const std::string& messageId, const std::string& conversationId, const std::string& messageType,
                 int64_t created, const std::string& senderId, const std::string& availability = "") {
        // The conversation id decides the type: "pub" is a public group and anything else is
        // one-to-one. This is what separates the public unread count from the private one.
        const std::string type = conversationId == "pub" ? "PUBLIC_GROUP" : "1_V_1";
        table().insertUpdateMessage(messageId,
                                    delivered(messageId, conversationId, type, messageType, created, senderId, availability));
    }

    // The logged member's store: one-to-one conversation c1 with a hidden message, a system line, an own
    // message, a text and a media message from bob; one public message in "pub".
    void storeFixture() {
        // In c1 the digit in an id gives its time in thousands, so h1 is the oldest at 1000 and m5
        // the newest at 5000. Each row is there for one rule: h1 is hidden, s2 is a system line,
        // m3 is the member's own, and m4 and m5 are what counts as unread.
        deliver("h1", "c1", "TEXT", 1000, "bob", "DISABLED");
        deliver("s2", "c1", "SYSTEM", 2000, "bob");
        deliver("m3", "c1", "TEXT", 3000, userId_);
        deliver("m4", "c1", "TEXT", 4000, "bob");
        deliver("m5", "c1", "MEDIA", 5000, "bob");
        deliver("p1", "pub", "TEXT", 1500, "bob");
    }

    // The sign-in is finished by the drain, so the queries after this call already see the new
    // member. Its result is ignored here; a failed sign-in shows in the expectations that follow.
    void signInAgain(const std::string& email) {
        device_->shared<platform::cloud::AuthClient>().signIn(email, "secret1", [](const auto&) {});
        world_.drain();
    }

    // signOut() answers an error if there is one, so false means that it succeeded.
    void signOut() { ASSERT_FALSE(device_->shared<platform::cloud::AuthClient>().signOut()); }

    // Counts without a filter, so the rows of all members are included and the number still means
    // something after a sign-out, when the queries for the logged member answer nothing. A failed
    // count gives -1, which no real count can be.
    int64_t rowCount() {
        return MyTandivo::coreDataManager().countEntitiesOfType(DB_Messages::kEntityName, std::nullopt).value_or(-1);
    }

    // Keeps the order of the answer, so comparing ids also checks how a query sorts.
    static std::vector<std::string> ids(const std::vector<MyTD_Message>& messages) {
        std::vector<std::string> listed;
        for (const MyTD_Message& message : messages) listed.push_back(message.details.messageId);
        return listed;
    }
    // Turns a single answer into a list of one id or none, so queries for one message fit the same
    // table of cases as queries for many.
    static std::vector<std::string> ids(const std::optional<MyTD_Message>& message) {
        return message ? std::vector<std::string>{message->details.messageId} : std::vector<std::string>{};
    }

    platform::LogCapture quiet_;
};

using Ids = std::vector<std::string>;

// The query runs when the case is checked, not when the table is built. The expected ids are in
// the order of the answer, newest first.
struct ListCase {
    const char* query;
    std::function<Ids()> answer;
    Ids expected;
};

struct NumberCase {
    const char* query;
    std::function<int64_t()> answer;
    int64_t expected;
};

TEST_F(MyTD_Messages_DBManagerTest, EveryQueryAnswersTheLoggedMembersShownMessagesAsTheTableSays) {
    storeFixture();
    auto& t = table();
    // Pages include the millisecond they start from, minus the ids given as shown. A "next" page
    // takes the oldest rows after its start but lists them newest first: from 2000 with s2 shown
    // and limit 2 it picks m3 and m4 out of three and answers m4, m3. The limit is applied before
    // hidden rows are dropped: from 0 with limit 2 it picks h1 and s2 and answers s2 alone. Limits
    // of 0 and -1 give an empty page; all() is the one without a limit.
    const ListCase lists[] = {
        {"by id: a hidden message too", [&] { return ids(t.getMessageById("h1")); }, {"h1"}},
        {"by id: unknown", [&] { return ids(t.getMessageById("zz")); }, {}},
        {"first unread: the hidden one skipped, a system line can be it",
         [&] { return ids(t.getFirstUnreadMessageForConversation("c1")); }, {"s2"}},
        {"first unread: empty conversation", [&] { return ids(t.getFirstUnreadMessageForConversation("c9")); }, {}},
        {"next from 0, no limit", [&] { return ids(t.getNextMessagesForConversation("c1", 0, MyTD_MessagesPageLimit::all())); },
         {"m5", "m4", "m3", "s2"}},
        {"next from 2000, s2 shown, limit 2: the two oldest after it",
         [&] { return ids(t.getNextMessagesForConversation("c1", 2000, MyTD_MessagesPageLimit::atMost(2), {"s2"})); }, {"m4", "m3"}},
        {"next from 2000, nothing shown, limit 2: its own millisecond first",
         [&] { return ids(t.getNextMessagesForConversation("c1", 2000, MyTD_MessagesPageLimit::atMost(2))); }, {"m3", "s2"}},
        {"next from 0, limit 2: the limit counts the hidden row",
         [&] { return ids(t.getNextMessagesForConversation("c1", 0, MyTD_MessagesPageLimit::atMost(2))); }, {"s2"}},
        {"next from the newest, shown", [&] { return ids(t.getNextMessagesForConversation("c1", 5000, MyTD_MessagesPageLimit::atMost(10), {"m5"})); },
         {}},
        {"previous from 4000, m4 shown, limit 2: the two newest before it",
         [&] { return ids(t.getPreviousMessagesForConversation("c1", 4000, MyTD_MessagesPageLimit::atMost(2), {"m4"})); }, {"m3", "s2"}},
        {"previous from 4000, nothing shown, limit 2: its own millisecond first",
         [&] { return ids(t.getPreviousMessagesForConversation("c1", 4000, MyTD_MessagesPageLimit::atMost(2))); }, {"m4", "m3"}},
        {"previous before 2500, limit 5", [&] { return ids(t.getPreviousMessagesForConversation("c1", 2500, MyTD_MessagesPageLimit::atMost(5))); },
         {"s2"}},
        {"previous, every one", [&] { return ids(t.getPreviousMessagesForConversation("c1", 9000, MyTD_MessagesPageLimit::all())); },
         {"m5", "m4", "m3", "s2"}},
        {"previous, a page of none", [&] { return ids(t.getPreviousMessagesForConversation("c1", 9000, MyTD_MessagesPageLimit::atMost(0))); },
         {}},
        {"next, a page of none", [&] { return ids(t.getNextMessagesForConversation("c1", 0, MyTD_MessagesPageLimit::atMost(-1))); },
         {}},
        {"conversation, a page of none", [&] { return ids(t.getMessagesForConversation("c1", MyTD_MessagesPageLimit::atMost(0))); },
         {}},
        {"conversation, limit 3: the shown among the 3 oldest rows",
         [&] { return ids(t.getMessagesForConversation("c1", MyTD_MessagesPageLimit::atMost(3))); }, {"m3", "s2"}},
        {"conversation, every one", [&] { return ids(t.getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())); },
         {"m5", "m4", "m3", "s2"}},
        {"conversation, other conversation", [&] { return ids(t.getMessagesForConversation("pub", MyTD_MessagesPageLimit::all())); }, {"p1"}},
        {"conversation, empty", [&] { return ids(t.getMessagesForConversation("c9", MyTD_MessagesPageLimit::all())); }, {}},
        {"of type TEXT", [&] { return ids(t.getMessagesForConversation("c1", std::string("TEXT"))); }, {"m4", "m3"}},
        {"of type SYSTEM", [&] { return ids(t.getMessagesForConversation("c1", std::string("SYSTEM"))); }, {"s2"}},
        {"of type MEDIA", [&] { return ids(t.getMessagesForConversation("c1", std::string("MEDIA"))); }, {"m5"}},
    };
    for (const ListCase& test : lists) EXPECT_EQ(test.answer(), test.expected) << test.query;

    // The newest and oldest times take hidden rows in, so c1 starts at 1000 with h1 although no
    // list shows it. The unread counts leave hidden rows, system lines and own messages out. The
    // second argument of getUnreadMessagesNum does not change the result: with 4500, m4 from 4000
    // is still counted. An empty conversation gives 0 throughout.
    const NumberCase numbers[] = {
        {"newest time, the hidden row included", [&] { return t.getMessageMaxTimestampForConversation("c1"); }, 5000},
        {"oldest time, the hidden row included", [&] { return t.getDeliveredMessageMinTimestampForConversation("c1"); }, 1000},
        {"newest time, empty", [&] { return t.getMessageMaxTimestampForConversation("c9"); }, 0},
        {"oldest time, empty", [&] { return t.getDeliveredMessageMinTimestampForConversation("c9"); }, 0},
        {"unread c1: m4, m5 (not hidden, system or own)", [&] { return t.getUnreadMessagesNum("c1", 0); }, 2},
        {"unread c1: the read mark does not narrow", [&] { return t.getUnreadMessagesNum("c1", 4500); }, 2},
        {"unread public", [&] { return t.getUnreadMessagesNumPublic(); }, 1},
        {"unread private", [&] { return t.getUnreadMessagesNumPrivate(); }, 2},
        {"unread, empty", [&] { return t.getUnreadMessagesNum("c9", 0); }, 0},
    };
    for (const NumberCase& test : numbers) EXPECT_EQ(test.answer(), test.expected) << test.query;
}

// Three messages of bob's and one own, still sending, stamped in one millisecond, between two others: a
// page bounded there leaves out only what the caller shows of that millisecond. Equal times have no
// order of their own, so each page is compared as a set.
TEST_F(MyTD_Messages_DBManagerTest, MessagesOfOneMillisecondAreToldApartByTheirIds) {
    deliver("before", "c1", "TEXT", 6000, "bob");
    for (const char* id : {"a", "b", "c"}) deliver(id, "c1", "TEXT", 7000, "bob");
    // An own new message is stored as "SENDING", which sets this row apart from the other three of
    // the same millisecond.
    deliver("own", "c1", "TEXT", 7000, userId_);
    deliver("after", "c1", "TEXT", 8000, "bob");
    // Takes the list by value, so the answer itself is left as it was. Sorting by id makes pages
    // with equal times comparable, and it is why "before" and "after" stand among the letters in
    // the expected lists.
    const auto sorted = [](Ids listed) {
        std::sort(listed.begin(), listed.end());
        return listed;
    };
    EXPECT_EQ(sorted(table().getDeliveredMessageIdsForConversation("c1", 7000)), (Ids{"a", "b", "c"}))
        << "the own row still sending is not delivered";
    // The time has to match exactly: one millisecond later there is nothing.
    EXPECT_TRUE(table().getDeliveredMessageIdsForConversation("c1", 7001).empty());

    // The shown ids are left out before the limit is applied. In the second case all four rows of
    // 7000 are shown and the limit is 1; if the limit came first, a row of 7000 would use it up
    // and the page would be empty instead of holding "before". That page has one row and needs no
    // sorting. "own" is listed in pages although it is not delivered yet.
    const ListCase pages[] = {
        {"previous, a shown", [&] { return sorted(ids(table().getPreviousMessagesForConversation("c1", 7000, MyTD_MessagesPageLimit::atMost(10), {"a"}))); },
         {"b", "before", "c", "own"}},
        {"previous, all of 7000 shown, limit 1",
         [&] { return ids(table().getPreviousMessagesForConversation("c1", 7000, MyTD_MessagesPageLimit::atMost(1), {"a", "b", "c", "own"})); },
         {"before"}},
        {"next, b and own shown", [&] { return sorted(ids(table().getNextMessagesForConversation("c1", 7000, MyTD_MessagesPageLimit::atMost(10), {"b", "own"}))); },
         {"a", "after", "c"}},
        {"next, an id of another millisecond leaves nothing out",
         [&] { return sorted(ids(table().getNextMessagesForConversation("c1", 7000, MyTD_MessagesPageLimit::atMost(10), {"before"}))); },
         {"a", "after", "b", "c", "own"}},
    };
    for (const ListCase& page : pages) EXPECT_EQ(page.answer(), page.expected) << page.query;
}

TEST_F(MyTD_Messages_DBManagerTest, ReadingAMessageTakesItOutOfTheUnreadCountsAndTheFirstUnreadMoves) {
    storeFixture();
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 2);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 2);

    // Answers the record with its new status. The counts then drop from 2 to 1 for c1 and for
    // private messages, while the public count, which comes from p1, stays at 1.
    EXPECT_EQ(table().insertUpdateMessageWithNewStatus("m4", "READ").status, "READ");
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 1);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 1);
    EXPECT_EQ(table().getUnreadMessagesNumPublic(), 1);
    // s2 from 2000 is older than m4 from 4000, so reading m4 does not move the first unread
    // message.
    EXPECT_EQ(ids(table().getFirstUnreadMessageForConversation("c1")), Ids{"s2"});

    table().insertUpdateMessageWithNewStatus("s2", "READ");
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 1) << "a system line was never counted";
    // With s2 read, the search passes m3 because it is the member's own and m4 because it is read,
    // and ends at m5. A system line can therefore be the first unread message without ever being
    // part of the count.
    EXPECT_EQ(ids(table().getFirstUnreadMessageForConversation("c1")), Ids{"m5"});
    EXPECT_EQ(ids(table().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())), (Ids{"m5", "m4", "m3", "s2"})) << "read stays listed";
}

TEST_F(MyTD_Messages_DBManagerTest, HidingAStoredMessageTakesItOutOfListsCountsAndFirstUnreadAndShowingBringsItBack) {
    storeFixture();
    // The same ids and times are delivered again with "DISABLED", so the stored rows are updated
    // and no new ones are added. With s2 and m4 hidden, m5 is the single unread message left.
    deliver("s2", "c1", "SYSTEM", 2000, "bob", "DISABLED");
    deliver("m4", "c1", "TEXT", 4000, "bob", "DISABLED");
    EXPECT_EQ(ids(table().getFirstUnreadMessageForConversation("c1")), Ids{"m5"});
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 1);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 1);
    EXPECT_EQ(ids(table().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())), (Ids{"m5", "m3"}));

    // The row kept its status while it was hidden, so m4 is unread again as soon as it is shown
    // and the count returns to 2. s2 was not delivered again and stays out of the list.
    deliver("m4", "c1", "TEXT", 4000, "bob", "ENABLED");
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 2);
    EXPECT_EQ(ids(table().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())), (Ids{"m5", "m4", "m3"}));
}

TEST_F(MyTD_Messages_DBManagerTest, ADeliveredMessageKeepsItsStoredLocalStatus) {
    const json node = delivered("r1", "c1", "1_V_1", "TEXT", 1000, "bob");
    // The answer and the row differ here. A new row gets its status from the sender: "RECEIVED"
    // for another member's message, "SENDING" for the logged member's own. The answered record
    // still has the status it was created with, so a caller that needs the stored one has to read
    // the message again.
    EXPECT_EQ(table().insertUpdateMessage("r1", node).status, "SENDING")
        << "a new record answers its own reset status, whatever its row got";
    EXPECT_EQ(table().getMessageById("r1")->status, "RECEIVED") << "another member's new message";

    table().insertUpdateMessageWithNewStatus("r1", "READ");
    MyTD_Message again;
    again.setFromDictionary(node);
    again.details.text = "edited";
    again.status = "SENDING";  // a record's own status never reaches the row through a full write
    // The message has been read, so the row's "READ" wins over the "SENDING" in the record, while
    // the text is taken over. Without this rule each new delivery of a message would make it
    // unread again.
    const MyTD_Message stored = table().insertUpdateMessage(again);
    EXPECT_EQ(stored.status, "READ");
    EXPECT_EQ(stored.details.text, "edited");
    EXPECT_EQ(table().getMessageById("r1")->status, "READ");
    EXPECT_EQ(table().getMessageById("r1")->details.text, "edited");

    table().insertUpdateMessage("own", delivered("own", "c1", "1_V_1", "TEXT", 2000, userId_));
    EXPECT_EQ(table().getMessageById("own")->status, "SENDING") << "the logged member's own new message";
}

TEST_F(MyTD_Messages_DBManagerTest, ADictionaryWithSomePartsKeepsTheStoredOthers) {
    table().insertUpdateMessage("r1", delivered("r1", "c1", "1_V_1", "TEXT", 1000, "bob"));
    const json readers = {{"cyd", {{"userId", "cyd"}, {"status", "READ"}, {"timestamp_update", 9}}}};
    // The dictionary names the recipients and nothing else, so the message is found by the id
    // argument. The stored list is replaced as a whole: bob's entry from the first delivery is
    // gone and cyd's is the one left.
    table().insertUpdateMessage("r1", {{"recipients", readers}});
    const MyTD_Message stored = *table().getMessageById("r1");
    EXPECT_EQ(stored.details.text, "text of r1");
    EXPECT_EQ(stored.details.timestamp_creation, 1000);
    EXPECT_EQ(stored.recipients.getDictionary(DATA_FOR_DATABASE), readers);
    EXPECT_EQ(table().getMessageMaxTimestampForConversation("c1"), 1000) << "the columns kept the details' values";
}

// statusColumn is what the row holds and answeredStatus is what the record reads. They differ when
// the column was never written: no value in the row reads as the "SENDING" of a new record.
struct PartialRowCase {
    const char* name;
    std::string id;
    std::function<void(MyTD_Messages_DBManager&)> write;
    std::optional<std::string> statusColumn;
    bool hasDetails;
    Ids recipients;
    std::string answeredStatus;
};

TEST_F(MyTD_Messages_DBManagerTest, WritesForAnUnstoredMessageMakeTheirPartialRowsThatNoCountIncludes) {
    // Each write targets an id that is not stored yet. The write of one recipient goes through a
    // full write, so it fills the details column and sets a status by the sender rule: the sender
    // is empty, which is not the logged member, hence "RECEIVED". The other two writes fill just
    // their own columns.
    const PartialRowCase cases[] = {
        {"status write: the id and the status only", "x1",
         [](auto& t) { t.insertUpdateMessageWithNewStatus("x1", "READ"); }, "READ", false, {}, "READ"},
        {"recipient entry: a full write of empty parts, another member's", "x2",
         [](auto& t) {
             t.insertUpdateMessageRecipient("x2", "bob", {{"userId", "bob"}, {"status", "RECEIVED"}});
         },
         "RECEIVED", true, {"bob"}, "RECEIVED"},
        {"recipient list: no status at all", "x3",
         [](auto& t) { t.insertUpdateMessageRecipients("x3", {{"bob", {{"userId", "bob"}, {"status", "READ"}}}}); },
         std::nullopt, false, {"bob"}, "SENDING"},
    };
    for (const PartialRowCase& test : cases) {
        test.write(table());
        const std::string& id = test.id;
        // Reads the raw row, because the record would hide the difference between a column without
        // a value and an empty one.
        const auto row = table().getDBMessageById(id);
        ASSERT_TRUE(row) << test.name;
        EXPECT_EQ(row->text(DB_Messages::status), test.statusColumn) << test.name;
        EXPECT_EQ(row->text(DB_Messages::json_details).has_value(), test.hasDetails) << test.name;
        // No conversation id is stored in any of the three rows. That keeps them out of the counts
        // checked at the end, and asking for the conversation "" does not match them either.
        EXPECT_EQ(row->text(DB_Messages::conversationId), std::nullopt) << test.name;
        const MyTD_Message message = *table().getMessageById(id);
        // The id is answered even for x1 and x3, whose rows have no stored details to take it
        // from.
        EXPECT_EQ(message.details.messageId, id) << test.name;
        EXPECT_EQ(message.status, test.answeredStatus) << test.name;
        Ids recipients;
        for (const auto& recipient : message.recipients.elements) recipients.push_back(recipient.userId);
        EXPECT_EQ(recipients, test.recipients) << test.name;
    }
    EXPECT_EQ(table().getUnreadMessagesNum("", 0), 0);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 0);
    EXPECT_EQ(table().getUnreadMessagesNumPublic(), 0);
}

TEST_F(MyTD_Messages_DBManagerTest, ARecipientEntryReplacesThatMembersEntryOrIsAppended) {
    json node = delivered("r1", "c1", "1_V_1", "TEXT", 1000, userId_);
    // Replaces the single recipient of the helper's node by two pending ones, so there is an entry
    // to replace for ana and for bob and none for cyd.
    node["recipients"] = {{"ana", {{"userId", "ana"}, {"status", "PENDING"}}}, {"bob", {{"userId", "bob"}, {"status", "PENDING"}}}};
    table().insertUpdateMessage("r1", node);
    // "SENT" is neither the initial status nor one that a delivery gives to a new row, so the
    // check at the end shows that recipient writes did not touch it.
    table().insertUpdateMessageWithNewStatus("r1", "SENT");

    const auto ana = table().insertUpdateMessageRecipient("r1", "ana", {{"userId", "ana"}, {"status", "READ"}, {"timestamp_update", 10}});
    ASSERT_TRUE(ana);
    EXPECT_EQ(ana->status, "READ");
    MyTD_Message_Recipient cyd;
    cyd.setFromDictionary({{"userId", "cyd"}, {"status", "RECEIVED"}, {"timestamp_update", 20}});
    // This overload takes the recipient first and the message id second. cyd has no entry yet and
    // is appended.
    EXPECT_EQ(table().insertUpdateMessageRecipient(cyd, "r1"), cyd);
    // The entry has no userId, so the member comes from the argument. Without that, bob's pending
    // entry would stay and one with an empty id would be added.
    const auto bob = table().insertUpdateMessageRecipient("r1", "bob", {{"status", "RECEIVED"}});
    ASSERT_TRUE(bob) << "an entry naming no member is that member's";
    EXPECT_EQ(bob->userId, "bob");

    const MyTD_Message stored = *table().getMessageById("r1");
    Ids order;
    for (const auto& recipient : stored.recipients.elements) order.push_back(recipient.userId + ":" + recipient.status);
    // Replaced entries keep their place and a new one goes to the end. The newest update time is
    // then 20, cyd's, against ana's 10; bob's entry was written without a time.
    EXPECT_EQ(order, (Ids{"ana:READ", "bob:RECEIVED", "cyd:RECEIVED"}));
    EXPECT_EQ(stored.recipients.getMaxTimestampUpdate(), 20);
    EXPECT_EQ(stored.status, "SENT") << "a recipient write leaves the local status alone";
    EXPECT_EQ(stored.details.text, "text of r1");
}

TEST_F(MyTD_Messages_DBManagerTest, RowsBelongToTheMemberLoggedInWhenTheyWereStored) {
    storeFixture();
    // Gives the first member's m4 a status that a new row would not get, so the two members' rows
    // can be told apart below.
    table().insertUpdateMessageWithNewStatus("m4", "READ");

    // Signing up also logs the new member in, so the queries from here on are bea's until the next
    // sign-in.
    const std::string bea = signUp("bea@example.com");
    ASSERT_NE(bea, userId_);
    EXPECT_FALSE(table().getMessageById("m4"));
    EXPECT_EQ(table().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all()).size(), 0u);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 0);
    // The same message id is stored a second time, now for bea. It is a new row for her and starts
    // as "RECEIVED"; the "READ" of the other member's row does not carry over. With b1 she has two
    // unread messages.
    deliver("m4", "c1", "TEXT", 4000, "bob");
    deliver("b1", "c1", "TEXT", 6000, "bob");
    EXPECT_EQ(table().getMessageById("m4")->status, "RECEIVED") << "bea's own row of the same message";
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 2);
    EXPECT_EQ(table().getMessageMaxTimestampForConversation("c1"), 6000);

    // Back to the fixture's first member, whose rows are unchanged: m4 is still read, which leaves
    // m5 as the one unread message, and the newest time is 5000 because b1 from 6000 is bea's.
    signInAgain("ana@example.com");
    EXPECT_EQ(table().getMessageById("m4")->status, "READ");
    EXPECT_FALSE(table().getMessageById("b1"));
    EXPECT_EQ(table().getMessageMaxTimestampForConversation("c1"), 5000);
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 1);

    signOut();
    // Counted after the sign-out and before the writes below, so the last check sees only what
    // those writes would add. The rows of both members are still stored; the queries in between
    // answer empty or 0 because nobody is logged in to own them.
    const int64_t rows = rowCount();
    EXPECT_FALSE(table().getMessageById("m4"));
    EXPECT_FALSE(table().getDBMessageById("m4"));
    EXPECT_FALSE(table().getFirstUnreadMessageForConversation("c1"));
    EXPECT_TRUE(table().getNextMessagesForConversation("c1", 0, MyTD_MessagesPageLimit::all()).empty());
    EXPECT_TRUE(table().getPreviousMessagesForConversation("c1", 9000, MyTD_MessagesPageLimit::all()).empty());
    EXPECT_TRUE(table().getMessagesForConversation("c1", std::string("TEXT")).empty());
    EXPECT_EQ(table().getMessageMaxTimestampForConversation("c1"), 0);
    EXPECT_EQ(table().getDeliveredMessageMinTimestampForConversation("c1"), 0);
    EXPECT_EQ(table().getUnreadMessagesNum("c1", 0), 0);
    EXPECT_EQ(table().getUnreadMessagesNumPublic(), 0);
    EXPECT_EQ(table().getUnreadMessagesNumPrivate(), 0);
    // A write with nobody logged in still merges the dictionary into a record and answers it, so a
    // returned record does not prove that anything was stored.
    EXPECT_EQ(table().insertUpdateMessage("z1", delivered("z1", "c1", "1_V_1", "TEXT", 7000, "bob")).details.text,
              "text of z1")
        << "the merged record is still answered";
    table().insertUpdateMessageWithNewStatus("z2", "READ");
    EXPECT_EQ(rowCount(), rows) << "nothing stored with nobody logged in";
}

TEST_F(MyTD_Messages_DBManagerTest, AnEmptyOrNullMessageIdStoresNothing) {
    const int64_t rows = rowCount();
    // An id can arrive as the text "null", so that text is refused like an empty id, in lower and
    // in upper case. The member is logged in here, so the id is the reason nothing is stored. All
    // three kinds of write are tried, since each of them can create a row for an unknown id.
    for (const char* id : {"", "null", "NULL"}) {
        table().insertUpdateMessage(id, delivered(id, "c1", "1_V_1", "TEXT", 1000, "bob"));
        table().insertUpdateMessageWithNewStatus(id, "READ");
        table().insertUpdateMessageRecipient(id, "bob", {{"userId", "bob"}, {"status", "READ"}});
    }
    EXPECT_EQ(rowCount(), rows);
}

}  // namespace
}  // namespace tandivo
