// Older and newer pages of a conversation: when the cloud is asked for more, what comes back and in which
// status, and where a private group's history starts for a member who joined late.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/conversations/messages_cloud_fixture.h"

namespace tandivo {
namespace {

class MyTD_Messages_PagesTest : public test::TwoMembersTest {
protected:
    // Bob sends count messages a second apart into a conversation ana belongs to; answers their ids, oldest
    // first. Ana does not follow it, so nothing is stored on her phone.
    std::vector<std::string> history(const std::string& conversationId, const std::string& type, int count) {
        shareConversation(conversationId, type, {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        use("B");
        storeConversation(conversationId, type);
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            world_.advance(1000);
            ids.push_back(send(newMessage(conversationId, type, "m" + std::to_string(i), {ana_})));
        }
        use("A");
        return ids;
    }

    // Ana stores the message as her listener would have.
    MyTD_Message receive(const std::string& conversationId, const std::string& messageId) {
        MyTD_Message asked;
        asked.details.conversationId = conversationId;
        asked.details.messageId = messageId;
        test::MessageAnswer answer;
        messagesCloud().checkMessage(asked, answer.completion());
        world_.drain();
        EXPECT_TRUE(answer.value) << messageId;
        return answer.value.value_or(MyTD_Message{});
    }

    test::MessagesAnswer& previous(const std::string& conversationId, const std::optional<MyTD_Message>& first,
                                   bool onlyOnDB) {
        answer_ = {};
        const std::vector<MyTD_Message> shown = first ? std::vector<MyTD_Message>{*first} : std::vector<MyTD_Message>{};
        answer_.during(
            [&] { messages().getPreviousMessages(conversationId, shown, 25, onlyOnDB, answer_.completion()); });
        world_.drain();
        return answer_;
    }

    static std::vector<std::string> ids(const std::vector<MyTD_Message>& page) {
        std::vector<std::string> listed;
        for (const MyTD_Message& message : page) listed.push_back(message.details.messageId);
        return listed;
    }

    test::MessagesAnswer answer_;
};

TEST_F(MyTD_Messages_PagesTest, CloudIsAskedOnlyWhenFewerThanFiveOlderAreStored) {
    struct Case {
        const char* name;
        int storedOlder;
        bool onlyOnDB;
        bool cloudAsked;
    };
    const std::vector<Case> cases = {
        {"four stored", 4, false, true},
        {"five stored", 5, false, false},
        {"local only, four stored", 4, true, false},
        {"local only, none stored", 0, true, false},
    };
    int conversation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string conversationId = "c" + std::to_string(conversation++);
        const std::vector<std::string> sent = history(conversationId, "1_V_1", 8);
        storeConversation(conversationId, "1_V_1");
        // The newest message is the first one shown; storedOlder messages before it are stored too.
        const MyTD_Message first = receive(conversationId, sent[7]);
        for (int i = 7 - c.storedOlder; i < 7; ++i) receive(conversationId, sent[i]);

        const auto& answer = previous(conversationId, first, c.onlyOnDB);
        ASSERT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.error);
        EXPECT_EQ(answer.inCall, !c.cloudAsked);
        std::vector<std::string> expected;
        for (int i = 6; i >= 7 - c.storedOlder; --i) expected.push_back(sent[i]);
        if (c.cloudAsked) {
            for (int i = 0; i < 7 - c.storedOlder; ++i) expected.push_back(sent[i]);
            EXPECT_EQ(answer.queue, background());
        }
        EXPECT_EQ(ids(*answer.value), expected);
        EXPECT_EQ(storedStatus(sent[0]), c.cloudAsked ? "RECEIVED" : "(none)");
        for (const MyTD_Message& message : *answer.value) EXPECT_EQ(message.status, "RECEIVED");
    }
}

TEST_F(MyTD_Messages_PagesTest, EmptyOrRefusedCloudPageAnswersTheStoredPage) {
    const std::vector<std::string> sent = history("c", "1_V_1", 3);
    storeConversation("c", "1_V_1");
    const MyTD_Message first = receive("c", sent[2]);
    for (int i = 0; i < 2; ++i) receive("c", sent[i]);

    const std::vector<std::string> stored = {sent[1], sent[0]};
    EXPECT_EQ(ids(*previous("c", first, false).value), stored) << "nothing older in the cloud";
    EXPECT_FALSE(answer_.error);

    setCloud("conversations/c/info/users/" + ana_ + "/status", "LEFT");
    EXPECT_EQ(ids(*previous("c", first, false).value), stored) << "the cloud refuses the read";
    EXPECT_EQ(answer_.calls, 1);
    EXPECT_FALSE(answer_.error);

    test::MessagesAnswer direct;
    messagesCloud().checkPreviousMessages("c", 25, direct.completion());
    world_.drain();
    EXPECT_EQ(direct.calls, 1);
    ASSERT_TRUE(direct.error);
    EXPECT_FALSE(*direct.error == generic()) << "the database's own error";
}

// A page of no message is answered as an empty page without asking the cloud, which would otherwise send
// the whole older history.
TEST_F(MyTD_Messages_PagesTest, AnOlderPageOfNoMessageBringsNothing) {
    const std::vector<std::string> sent = history("c", "1_V_1", 3);
    storeConversation("c", "1_V_1");
    for (const int64_t limit : {0, -1}) {
        SCOPED_TRACE(limit);
        log_.clear();
        test::MessagesAnswer answer;
        answer.during([&] { messagesCloud().checkPreviousMessages("c", limit, answer.completion()); });
        world_.drain();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.inCall);
        EXPECT_EQ(answer.queue, background());
        EXPECT_FALSE(answer.value);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(*answer.error, generic());
        for (const std::string& id : sent) EXPECT_EQ(storedStatus(id), "(none)") << id;
        EXPECT_FALSE(log_.contains("checkPreviousMessages:response")) << "the cloud was not asked";
    }
}

// The screens' older page of no message is empty too: the store reads a limit below 1 as none, so it
// answered the whole stored history.
TEST_F(MyTD_Messages_PagesTest, TheScreensOlderPageOfNoMessageIsEmpty) {
    const std::vector<std::string> sent = history("c", "1_V_1", 3);
    storeConversation("c", "1_V_1");
    std::vector<MyTD_Message> stored;
    for (const std::string& id : sent) stored.push_back(receive("c", id));
    for (const int64_t limit : {0, -1}) {
        for (const bool onlyOnDB : {true, false}) {
            SCOPED_TRACE(std::to_string(limit) + (onlyOnDB ? ", store only" : ", cloud too"));
            log_.clear();
            test::MessagesAnswer answer;
            answer.during([&] {
                messages().getPreviousMessages("c", {stored[2]}, limit, onlyOnDB, answer.completion());
            });
            world_.drain();
            EXPECT_EQ(answer.calls, 1);
            EXPECT_TRUE(answer.inCall);
            EXPECT_FALSE(answer.error);
            ASSERT_TRUE(answer.value);
            EXPECT_TRUE(answer.value->empty());
            EXPECT_FALSE(log_.contains("checkPreviousMessages")) << "the cloud was not asked";
        }
    }
}

// The anchor shares its millisecond with two others: the opening lists each once, with a whole page of
// older messages after them; what a short newer page leaves of that millisecond comes with the older one.
TEST_F(MyTD_Messages_PagesTest, TheOpeningAroundAnAnchorOfABusyMillisecondListsEachOnce) {
    storeConversation("c", "1_V_1");
    const auto store = [&](const std::string& id, int64_t created) {
        MyTD_Message message = newMessage("c", "1_V_1", id);
        message.details.messageId = id;
        message.details.timestamp_creation = created;
        message.details.senderId = bob_;
        return messageTable().insertUpdateMessage(message);
    };
    for (const auto& [id, created] : std::vector<std::pair<std::string, int64_t>>{
             {"o1", 1000}, {"o2", 2000}, {"o3", 3000}, {"b1", 4000}, {"b3", 4000}, {"n1", 5000}}) {
        store(id, created);
    }
    const MyTD_Message anchor = store("b2", 4000);

    struct Case {
        const char* name;
        int64_t newerLimit;
        int64_t olderLimit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"every newer one, two older", -1, 2, {"b1", "b2", "b3", "n1", "o2", "o3"}},
        {"one newer, one older", 1, 1, {"b1", "b2", "b3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> listed = ids(messages().getMessagesAround("c", anchor, c.newerLimit, c.olderLimit));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.expected);
    }
    std::vector<std::string> newest = ids(messages().getMessagesAround("c", std::nullopt, -1, 3));
    std::sort(newest.begin(), newest.end());
    EXPECT_EQ(newest, (std::vector<std::string>{"b1", "b3", "n1"})) << "without an anchor, the newest page";
}

TEST_F(MyTD_Messages_PagesTest, PrivateGroupPageStartsWhenTheMemberJoined) {
    const std::vector<std::string> sent = history("g", "PRIVATE_GROUP", 4);
    const int64_t joined = cloud("conversations/g/messages/" + sent[2] + "/details/timestamp_creation").get<int64_t>();
    storeConversation("g", "PRIVATE_GROUP", joined, 0);

    const auto& answer = previous("g", std::nullopt, false);
    ASSERT_TRUE(answer.value);
    EXPECT_EQ(ids(*answer.value), (std::vector<std::string>{sent[2], sent[3]}));
    EXPECT_EQ(storedStatus(sent[1]), "(none)");
}

TEST_F(MyTD_Messages_PagesTest, NextPageIsStoredMessagesAfterTheLastShown) {
    const std::vector<std::string> sent = history("c", "1_V_1", 4);
    storeConversation("c", "1_V_1");
    std::vector<MyTD_Message> received;
    for (const std::string& id : sent) received.push_back(receive("c", id));

    struct Case {
        const char* name;
        std::optional<MyTD_Message> last;
        int64_t limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no message shown: everything", std::nullopt, 0, {sent[3], sent[2], sent[1], sent[0]}},
        {"after the second", received[1], 0, {sent[3], sent[2]}},
        {"limited to one", received[1], 1, {sent[2]}},
        {"after the newest", received[3], 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessagesAnswer answer;
        const std::vector<MyTD_Message> shown =
            c.last ? std::vector<MyTD_Message>{*c.last} : std::vector<MyTD_Message>{};
        answer.during([&] { messages().getNextMessages("c", shown, c.limit, answer.completion()); });
        EXPECT_TRUE(answer.inCall);
        EXPECT_EQ(ids(*answer.value), c.expected);
    }
}

}  // namespace
}  // namespace tandivo
