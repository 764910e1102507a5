// Where a followed conversation's listener starts, and what keeps it from losing messages: a phone whose
// clock runs ahead, a listen revoked when the member leaves, a delivered message that names another place.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/support/moved_clock.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

class MyTD_Messages_SyncTest : public test::TwoMembersTest {
protected:
    // A stored row of conversation c at that creation time, sent by ana or bob, then given status when set.
    void storeRow(const std::string& messageId, int64_t created, bool own, const std::string& status = "") {
        MyTD_Message message = newMessage("c", "1_V_1", "stored");
        message.details.messageId = messageId;
        message.details.timestamp_creation = created;
        if (!own) message.details.senderId = bob_;
        messageTable().insertUpdateMessage(message);
        if (!status.empty()) messageTable().insertUpdateMessageWithNewStatus(messageId, status);
    }

    // The conversation of ana and bob, stored on both phones and followed on ana's, which stays current.
    void followOnAnasPhone(const std::string& conversationId, const std::string& type) {
        shareConversation(conversationId, type, {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        use("B");
        storeConversation(conversationId, type);
        use("A");
        storeConversation(conversationId, type);
        messages().synchMessagesForConversation(conversationId);
        world_.drain();
    }

};

TEST_F(MyTD_Messages_SyncTest, StartValues) {
    struct Row {
        int64_t created;
        bool own;
        std::string status;
    };
    struct Case {
        const char* name;
        const char* type;  // "": no stored conversation
        bool withRow;
        int64_t joined;
        int64_t lastRead;
        std::vector<Row> rows;
        int64_t expected;
    };
    const std::vector<Case> cases = {
        {"one-to-one, nothing stored: last read", "1_V_1", true, 100, 500, {}, 500},
        {"private group: joined later than read", "PRIVATE_GROUP", true, 700, 300, {}, 700},
        {"public group: read later than joined", "PUBLIC_GROUP", true, 200, 900, {}, 900},
        {"no private row", "1_V_1", false, 0, 0, {}, 0},
        {"no stored conversation", "", false, 0, 0, {}, 1},
        {"placeholder times count as nothing", "1_V_1", true, 0, 500, {{8, false, ""}}, 500},
        {"newest delivered above 8: from its millisecond", "1_V_1", true, 0, 9000, {{9, false, ""}, {5000, false, ""}},
         5000},
        {"own row still sending is not delivered", "1_V_1", true, 0, 0, {{5000, true, "SENT"}, {9000, true, ""}},
         5000},
        {"failed row is not delivered", "1_V_1", true, 0, 300, {{9000, true, "FAILED"}}, 300},
    };
    int phone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a fresh phone of its own member, so nothing stored leaks between cases.
        startPhone("case" + std::to_string(phone), "case" + std::to_string(phone) + "@example.com");
        ++phone;
        if (*c.type) storeConversation("c", c.type, c.joined, c.lastRead, c.withRow);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            storeRow("m" + std::to_string(i), c.rows[i].created, c.rows[i].own, c.rows[i].status);
        }
        EXPECT_EQ(messagesCloud().synchStartValue("c"), c.expected);
    }
}

TEST_F(MyTD_Messages_SyncTest, AskedTwiceAttachesOneListenerAndAfterRemovalAgain) {
    shareConversation("c", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    storeConversation("c", "1_V_1");
    messages().synchMessagesForConversation("c");
    messages().synchMessagesForConversation("c");
    world_.drain();
    EXPECT_EQ(messagesCloud().handlers(false).size(), 1u);
    messagesCloud().removeSynchConversation("c");
    EXPECT_TRUE(messagesCloud().handlers(false).empty());
    messages().synchMessagesForConversation("c");
    EXPECT_EQ(messagesCloud().handlers(false).size(), 1u);
}

// Ana's clock runs a minute ahead; her offline send is stamped with it. Bob's message, stamped by the
// server inside that minute, must still reach her when she follows the conversation again.
TEST_F(MyTD_Messages_SyncTest, OwnUndeliveredRowDoesNotHoldTheListenerBack) {
    shareConversation("c", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    use("B");
    storeConversation("c", "1_V_1");
    use("A");
    storeConversation("c", "1_V_1");
    phone().setClockSkew(60'000);
    messages().synchMessagesForConversation("c");
    world_.drain();

    setOnline(false);
    test::MessageAnswer offline;
    offline.during([&] { messagesCloud().sendMessage(newMessage("c", "1_V_1", "offline", {bob_}), offline.completion()); });
    EXPECT_EQ(offline.calls, 1);
    EXPECT_TRUE(offline.inCall);
    EXPECT_FALSE(offline.value);
    ASSERT_TRUE(offline.error);
    EXPECT_EQ(*offline.error, generic());
    const MyTD_Message failed = messageTable().getMessagesForConversation("c", MyTD_MessagesPageLimit::all()).at(0);
    EXPECT_EQ(failed.status, "FAILED");
    messages().stopSynchMessagesForConversation("c");
    setOnline(true);

    world_.advance(10'000);
    use("B");
    const std::string fromBob = send(newMessage("c", "1_V_1", "in the gap", {ana_}));
    use("A");
    ASSERT_EQ(storedStatus(fromBob), "(none)") << "not delivered while ana does not follow";
    messages().synchMessagesForConversation("c");
    world_.drain();
    EXPECT_EQ(storedStatus(fromBob), "RECEIVED");
}

class MyTD_Messages_PageClockTest : public test::TwoMembersTest,
                                    public testing::WithParamInterface<test::MovedClock> {};

// Ana's phone stores nothing of the conversation but a send that failed offline, dated by her clock: the
// older page still brings bob's message, whatever that clock says.
TEST_P(MyTD_Messages_PageClockTest, AFailedSendBoundsNoPageBack) {
    shareConversation("c", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    use("B");
    const std::string fromBob = send(newMessage("c", "1_V_1", "from bob", {ana_}));
    use("A");
    // The failed row is dated by the phone's clock alone: a case since start and one while running stand
    // off alike here.
    phone().setClockSkew(GetParam().skewMs);
    storeConversation("c", "1_V_1");
    world_.advance(1000);
    setOnline(false);
    test::MessageAnswer offline;
    messagesCloud().sendMessage(newMessage("c", "1_V_1", "offline", {bob_}), offline.completion());
    ASSERT_TRUE(offline.error);
    setOnline(true);

    test::MessagesAnswer page;
    messagesCloud().checkPreviousMessages("c", MyTD_MessagesPageLimit::atMost(10), page.completion());
    world_.drain();
    ASSERT_TRUE(page.value) << (page.error ? page.error->text() : "no answer");
    ASSERT_EQ(page.value->size(), 1u);
    EXPECT_EQ(page.value->front().details.messageId, fromBob);
}

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_Messages_PageClockTest, testing::ValuesIn(test::movedClocks()),
                         test::movedClockName<testing::TestParamInfo<test::MovedClock>>);

// The server stamps bob's messages in one millisecond (the clock does not move): ana's phone stores the
// first and stops following; the three others all arrive when she follows again, and the first, which
// comes again with them, is neither stored nor announced a second time.
TEST_F(MyTD_Messages_SyncTest, MessagesOfTheNewestStoredMillisecondArriveWhenFollowingAgain) {
    followOnAnasPhone("c", "1_V_1");
    use("B");
    const std::string first = send(newMessage("c", "1_V_1", "first", {ana_}));
    use("A");
    ASSERT_EQ(storedStatus(first), "RECEIVED");
    messages().stopSynchMessagesForConversation("c");
    takeEvents(MyTD_EVENT_MESSAGE_ADDED);

    use("B");
    std::vector<std::string> later;
    for (const char* text : {"second", "third", "fourth"}) later.push_back(send(newMessage("c", "1_V_1", text, {ana_})));
    const auto createdAt = [&](const std::string& id) {
        return cloud("conversations/c/messages/" + id + "/details/timestamp_creation");
    };
    for (const std::string& id : later) ASSERT_EQ(createdAt(id), createdAt(first)) << "one server millisecond";
    setCloud("conversations/c/messages/" + first + "/details/text", "edited meanwhile");

    use("A");
    messages().synchMessagesForConversation("c");
    world_.drain();
    for (const std::string& id : later) EXPECT_EQ(storedStatus(id), "RECEIVED") << id;
    EXPECT_EQ(messageTable().getMessageById(first)->details.text, "first") << "not stored again";
    std::vector<std::string> announced;
    for (const Event& event : eventsOn("A", MyTD_EVENT_MESSAGE_ADDED)) {
        announced.push_back(event.userInfo.value(MyTD_EVENT_USERINFO_MESSAGE_ID, ""));
    }
    std::sort(announced.begin(), announced.end());
    std::sort(later.begin(), later.end());
    EXPECT_EQ(announced, later);
}

// The rules revoke the listen of a member who leaves; when invited back, following attaches again.
TEST_F(MyTD_Messages_SyncTest, RevokedListenerIsForgottenSoFollowingAgainAttaches) {
    followOnAnasPhone("g", "PRIVATE_GROUP");
    ASSERT_EQ(messagesCloud().handlers(false).size(), 1u);

    setCloud("conversations/g/info/users/" + ana_ + "/status", "LEFT");
    world_.drain();
    EXPECT_TRUE(messagesCloud().handlers(false).empty());
    EXPECT_TRUE(log_.contains("MyTD_Messages_NetworkManager:synchConversation ConversationId g with error: "));

    setCloud("conversations/g/info/users/" + ana_ + "/status", "PENDING");
    messages().synchMessagesForConversation("g");
    world_.drain();
    EXPECT_EQ(messagesCloud().handlers(false).size(), 1u);
    use("B");
    const std::string messageId = send(newMessage("g", "PRIVATE_GROUP", "welcome back", {ana_}));
    use("A");
    EXPECT_EQ(storedStatus(messageId), "RECEIVED");
}

TEST_F(MyTD_Messages_SyncTest, DeliveredMessageNamingAnotherPlaceIsSkipped) {
    shareConversation("c", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    storeConversation("c", "1_V_1");
    storeConversation("other", "1_V_1");
    messages().synchMessagesForConversation("c");
    world_.drain();
    struct Case {
        const char* key;
        const char* conversationId;
        const char* messageId;
    };
    for (const Case& c : {Case{"k1", "other", "k1"}, Case{"k2", "c", "elsewhere"}}) {
        setCloud(std::string("conversations/c/messages/") + c.key,
                 {{"details",
                   {{"conversationId", c.conversationId},
                    {"messageId", c.messageId},
                    {"conversation_type", "1_V_1"},
                    {"message_type", "TEXT"},
                    {"senderId", bob_},
                    {"timestamp_creation", 5000}}}});
    }
    world_.drain();
    for (const char* id : {"k1", "k2", "elsewhere"}) EXPECT_EQ(storedStatus(id), "(none)") << id;
    EXPECT_FALSE(conversationTable().getConversationById("other")->last_message.messageId.size());
    EXPECT_TRUE(log_.contains("its ids differ from its path"));
    EXPECT_TRUE(takeEvents(MyTD_EVENT_MESSAGE_ADDED).empty());
}

TEST_F(MyTD_Messages_SyncTest, SingleReadAnswersOnce) {
    shareConversation("c", "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    shareConversation("closed", "1_V_1", {{bob_, "ACTIVE"}});
    use("B");
    storeConversation("c", "1_V_1");
    const std::string messageId = send(newMessage("c", "1_V_1", "read me once", {ana_}));
    use("A");
    storeConversation("c", "1_V_1");
    struct Case {
        const char* name;
        std::string conversationId;
        std::string messageId;
        std::optional<std::string> status;  // none: an error
        bool databaseError;
    };
    const std::vector<Case> cases = {
        {"stored after its receipts", "c", messageId, "RECEIVED", false},
        {"missing node", "c", "nothing-here", std::nullopt, false},
        {"refused read", "closed", "x", std::nullopt, true},
        {"id that is no key", "c", "a/b", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyTD_Message asked;
        asked.details.conversationId = c.conversationId;
        asked.details.messageId = c.messageId;
        test::MessageAnswer answer;
        answer.during([&] { messagesCloud().checkMessage(asked, answer.completion()); });
        world_.drain();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.inCall);
        EXPECT_EQ(answer.queue, background());
        EXPECT_EQ(answer.value ? std::optional(answer.value->status) : std::nullopt, c.status);
        if (c.status) continue;
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(*answer.error == generic(), !c.databaseError);
    }
}

}  // namespace
}  // namespace tandivo
