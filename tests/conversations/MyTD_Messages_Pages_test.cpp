// Older and newer pages of a conversation: when the cloud is asked for more, what comes back and in which
// status, and where a private group's history starts for a member who joined late.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/conversations/messages_cloud_fixture.h"

namespace tandivo {
namespace {

class MyTD_Messages_PagesTest : public test::TwoMembersTest {
protected:
    using Limit = MyTD_MessagesPageLimit;
    using Source = MyTD_Messages_Manager::PageSource;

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
                                   Source source) {
        answer_ = {};
        const std::vector<MyTD_Message> shown = first ? std::vector<MyTD_Message>{*first} : std::vector<MyTD_Message>{};
        answer_.during([&] {
            messages().getPreviousMessages(conversationId, shown, Limit::atMost(25), source, page(answer_));
        });
        world_.drain();
        return answer_;
    }

    // A page completion that records into answer as the other completions do.
    static MyTD_Messages_Manager::PageCompletion page(test::MessagesAnswer& answer) {
        return [&answer](std::vector<MyTD_Message> messages) { answer.record(messages, std::nullopt); };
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
        Source source;
        bool cloudAsked;
    };
    const std::vector<Case> cases = {
        {"four stored", 4, Source::StoreThenCloud, true},
        {"five stored", 5, Source::StoreThenCloud, false},
        {"local only, four stored", 4, Source::StoreOnly, false},
        {"local only, none stored", 0, Source::StoreOnly, false},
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

        log_.clear();
        const auto& answer = previous(conversationId, first, c.source);
        ASSERT_EQ(answer.calls, 1);
        EXPECT_EQ(log_.contains("checkPreviousMessages"), c.cloudAsked);
        std::vector<std::string> expected;
        for (int i = 6; i >= 7 - c.storedOlder; --i) expected.push_back(sent[i]);
        // The cloud's part is older than the stored one, and newest first as the whole page is.
        if (c.cloudAsked) {
            for (int i = 6 - c.storedOlder; i >= 0; --i) expected.push_back(sent[i]);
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
    EXPECT_EQ(ids(*previous("c", first, Source::StoreThenCloud).value), stored) << "nothing older in the cloud";

    setCloud("conversations/c/info/users/" + ana_ + "/status", "LEFT");
    EXPECT_EQ(ids(*previous("c", first, Source::StoreThenCloud).value), stored) << "the cloud refuses the read";
    EXPECT_EQ(answer_.calls, 1);

    test::MessagesAnswer direct;
    messagesCloud().checkPreviousMessages("c", Limit::atMost(25), direct.completion());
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
    for (const int64_t count : {0, -1}) {
        SCOPED_TRACE(count);
        const Limit limit = Limit::atMost(count);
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

// Every older message there is, asked with the cloud's help: the stored ones, then the cloud's whole older
// history, newest first; the cloud's part is asked without a limit, not taken for a page of none.
TEST_F(MyTD_Messages_PagesTest, AnOlderPageOfEveryMessageReachesTheCloud) {
    const std::vector<std::string> sent = history("c", "1_V_1", 8);
    storeConversation("c", "1_V_1");
    const MyTD_Message newest = receive("c", sent[7]);
    receive("c", sent[6]);
    test::MessagesAnswer answer;
    messages().getPreviousMessages("c", {newest}, Limit::all(), Source::StoreThenCloud, page(answer));
    world_.drain();
    ASSERT_EQ(answer.calls, 1);
    EXPECT_EQ(ids(*answer.value), (std::vector<std::string>{sent[6], sent[5], sent[4], sent[3], sent[2], sent[1], sent[0]}));
}

// Offline the cloud's read waits for the link: the page answers what is stored at once, and the cloud's
// older page follows in a second answer when the link returns, stored too for the next page to find.
TEST_F(MyTD_Messages_PagesTest, OfflineTheStoredPartAnswersAtOnceAndTheCloudsPartFollows) {
    const std::vector<std::string> sent = history("c", "1_V_1", 30);
    storeConversation("c", "1_V_1");
    // The newest ten are shown, three older ones are stored: too few, the page needs the cloud.
    for (int i = 17; i < 30; ++i) receive("c", sent[i]);
    const MyTD_Message oldestShown = *messageTable().getMessageById(sent[20]);
    setOnline(false);

    log_.clear();
    const auto& offline = previous("c", oldestShown, Source::StoreThenCloud);
    ASSERT_EQ(offline.calls, 1) << "answered while the link is cut";
    EXPECT_EQ(offline.queue, mainQueue());
    EXPECT_EQ(ids(*offline.value), (std::vector<std::string>{sent[19], sent[18], sent[17]}));
    EXPECT_TRUE(log_.contains("checkPreviousMessages")) << "the cloud's page is asked all the same";
    EXPECT_EQ(storedStatus(sent[16]), "(none)");

    world_.advance(60'000);
    EXPECT_EQ(offline.calls, 1) << "the cloud's part waits for the link";

    setOnline(true);
    world_.drain();
    ASSERT_EQ(offline.calls, 2) << "the cloud's part follows";
    EXPECT_EQ(offline.queue, mainQueue());
    std::vector<std::string> older;
    for (int i = 16; i >= 0; --i) older.push_back(sent[i]);
    EXPECT_EQ(ids(*offline.value), older) << "the 17 older than the stored ones, newest first";
    for (int i = 0; i < 17; ++i) EXPECT_EQ(storedStatus(sent[i]), "RECEIVED") << i;
    const MyTD_Message oldestStored = *messageTable().getMessageById(sent[17]);
    const auto& next = previous("c", oldestStored, Source::StoreOnly);
    ASSERT_EQ(next.calls, 1);
    EXPECT_EQ(ids(*next.value), older);
}

// The screens' older page of no message is empty too, never the whole stored history, and asks no cloud.
TEST_F(MyTD_Messages_PagesTest, TheScreensOlderPageOfNoMessageIsEmpty) {
    const std::vector<std::string> sent = history("c", "1_V_1", 3);
    storeConversation("c", "1_V_1");
    std::vector<MyTD_Message> stored;
    for (const std::string& id : sent) stored.push_back(receive("c", id));
    for (const int64_t count : {0, -1}) {
        for (const Source source : {Source::StoreOnly, Source::StoreThenCloud}) {
            SCOPED_TRACE(std::to_string(count) + (source == Source::StoreOnly ? ", store only" : ", cloud too"));
            log_.clear();
            test::MessagesAnswer answer;
            answer.during([&] {
                messages().getPreviousMessages("c", {stored[2]}, Limit::atMost(count), source, page(answer));
            });
            world_.drain();
            EXPECT_EQ(answer.calls, 1);
            ASSERT_TRUE(answer.value);
            EXPECT_TRUE(answer.value->empty());
            EXPECT_FALSE(log_.contains("checkPreviousMessages")) << "the cloud was not asked";
        }
    }
}

// Every page comes the same way, whether the store alone answers it, the cloud adds to it or it holds
// nothing: once, on the main queue, after the call that asked has returned. A screen that sets a flag after
// asking would otherwise see some answers before the flag and some after.
TEST_F(MyTD_Messages_PagesTest, EveryPageIsAnsweredLaterOnTheMainQueue) {
    const std::vector<std::string> sent = history("c", "1_V_1", 8);
    storeConversation("c", "1_V_1");
    std::vector<MyTD_Message> stored;
    for (const std::string& id : sent) stored.push_back(receive("c", id));
    const MyTD_Message second = stored[1];
    const MyTD_Message newest = stored[7];

    struct Case {
        const char* name;
        std::function<void(MyTD_Messages_Manager::PageCompletion)> ask;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"older, store only", [&](auto done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(25),
                                                                              Source::StoreOnly, done); }, 7},
        {"older, enough stored", [&](auto done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(25),
                                                                                 Source::StoreThenCloud, done); }, 7},
        {"older, the cloud asked", [&](auto done) { messages().getPreviousMessages("c", {second}, Limit::atMost(25),
                                                                                   Source::StoreThenCloud, done); }, 1},
        {"older, none", [&](auto done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(0),
                                                                        Source::StoreThenCloud, done); }, 0},
        {"newer, all", [&](auto done) { messages().getNextMessages("c", {second}, Limit::all(), done); }, 6},
        {"newer, two", [&](auto done) { messages().getNextMessages("c", {second}, Limit::atMost(2), done); }, 2},
        {"newer, none", [&](auto done) { messages().getNextMessages("c", {second}, Limit::atMost(0), done); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessagesAnswer answer;
        answer.during([&] { c.ask(page(answer)); });
        EXPECT_EQ(answer.calls, 0) << "answered on the caller's stack";
        world_.drain();
        ASSERT_EQ(answer.calls, 1);
        EXPECT_FALSE(answer.inCall);
        EXPECT_EQ(answer.queue, mainQueue());
        EXPECT_EQ(answer.value->size(), c.count);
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
        Limit newerLimit;
        Limit olderLimit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"every newer one, two older", Limit::all(), Limit::atMost(2), {"b1", "b2", "b3", "n1", "o2", "o3"}},
        {"one newer, one older", Limit::atMost(1), Limit::atMost(1), {"b1", "b2", "b3"}},
        {"no newer one, two older", Limit::atMost(0), Limit::atMost(2), {"b1", "b2", "b3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> listed = ids(messages().getMessagesAround("c", anchor, c.newerLimit, c.olderLimit));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.expected);
    }
    std::vector<std::string> newest =
        ids(messages().getMessagesAround("c", std::nullopt, Limit::all(), Limit::atMost(3)));
    std::sort(newest.begin(), newest.end());
    // The page ends inside the busy millisecond: the ones stored last (b3, b2) are its newest, the end
    // of the ascending order.
    EXPECT_EQ(newest, (std::vector<std::string>{"b2", "b3", "n1"})) << "without an anchor, the newest page";
}

TEST_F(MyTD_Messages_PagesTest, PrivateGroupPageStartsWhenTheMemberJoined) {
    const std::vector<std::string> sent = history("g", "PRIVATE_GROUP", 4);
    const int64_t joined = cloud("conversations/g/messages/" + sent[2] + "/details/timestamp_creation").get<int64_t>();
    storeConversation("g", "PRIVATE_GROUP", joined, 0);

    const auto& answer = previous("g", std::nullopt, Source::StoreThenCloud);
    ASSERT_TRUE(answer.value);
    EXPECT_EQ(ids(*answer.value), (std::vector<std::string>{sent[3], sent[2]})) << "newest first";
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
        Limit limit;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"no message shown: everything", std::nullopt, Limit::all(), {sent[3], sent[2], sent[1], sent[0]}},
        {"after the second", received[1], Limit::all(), {sent[3], sent[2]}},
        {"limited to one", received[1], Limit::atMost(1), {sent[2]}},
        {"after the newest", received[3], Limit::all(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MessagesAnswer answer;
        const std::vector<MyTD_Message> shown =
            c.last ? std::vector<MyTD_Message>{*c.last} : std::vector<MyTD_Message>{};
        messages().getNextMessages("c", shown, c.limit, page(answer));
        world_.drain();
        EXPECT_EQ(ids(*answer.value), c.expected);
    }
}

}  // namespace
}  // namespace tandivo
