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

// The answers of one older page in order, each with its part.
struct OlderAnswers {
    std::vector<std::vector<MyTD_Message>> pages;
    std::vector<MyTD_Messages_Manager::OlderPagePart> parts;
    std::vector<platform::Queue*> queues;
    bool inCall = false;
    bool calling = false;

    MyTD_Messages_Manager::OlderPageCompletion completion() {
        return [this](std::vector<MyTD_Message> page, const MyTD_Messages_Manager::OlderPagePart& part) {
            pages.push_back(std::move(page));
            parts.push_back(part);
            queues.push_back(platform::Queue::current());
            inCall = inCall || calling;
        };
    }
    int calls() const { return static_cast<int>(pages.size()); }
    // Every message answered, in the order the answers came.
    std::vector<MyTD_Message> whole() const {
        std::vector<MyTD_Message> all;
        for (const auto& page : pages) all.insert(all.end(), page.begin(), page.end());
        return all;
    }
};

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

    // The older page of 25 before first (none: the newest page), settled.
    OlderAnswers& previous(const std::string& conversationId, const std::optional<MyTD_Message>& first,
                           Source source) {
        answer_ = {};
        const std::vector<MyTD_Message> shown = first ? std::vector<MyTD_Message>{*first} : std::vector<MyTD_Message>{};
        answer_.calling = true;
        messages().getPreviousMessages(conversationId, shown, Limit::atMost(25), source, answer_.completion());
        answer_.calling = false;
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

    OlderAnswers answer_;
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
        ASSERT_EQ(answer.calls(), c.cloudAsked ? 2 : 1) << "the cloud's part answers on its own";
        EXPECT_EQ(log_.contains("checkPreviousMessages"), c.cloudAsked);
        std::vector<std::string> expected;
        for (int i = 6; i >= 7 - c.storedOlder; --i) expected.push_back(sent[i]);
        EXPECT_EQ(ids(answer.pages[0]), expected) << "the stored part first";
        EXPECT_EQ(answer.parts[0].more, c.cloudAsked);
        // The cloud's part is older than the stored one, and newest first as the whole page is.
        if (c.cloudAsked) {
            for (int i = 6 - c.storedOlder; i >= 0; --i) expected.push_back(sent[i]);
            EXPECT_FALSE(answer.parts[1].more);
            EXPECT_FALSE(answer.parts[1].error);
        }
        EXPECT_EQ(ids(answer.whole()), expected);
        EXPECT_EQ(storedStatus(sent[0]), c.cloudAsked ? "RECEIVED" : "(none)");
        for (const MyTD_Message& message : answer.whole()) EXPECT_EQ(message.status, "RECEIVED");
    }
}

TEST_F(MyTD_Messages_PagesTest, EmptyOrRefusedCloudPageAnswersTheStoredPage) {
    const std::vector<std::string> sent = history("c", "1_V_1", 3);
    storeConversation("c", "1_V_1");
    const MyTD_Message first = receive("c", sent[2]);
    for (int i = 0; i < 2; ++i) receive("c", sent[i]);

    const std::vector<std::string> stored = {sent[1], sent[0]};
    EXPECT_EQ(ids(previous("c", first, Source::StoreThenCloud).whole()), stored) << "nothing older in the cloud";
    EXPECT_TRUE(answer_.pages[1].empty());
    EXPECT_FALSE(answer_.parts[1].error) << "nothing older is no error";

    setCloud("conversations/c/info/users/" + ana_ + "/status", "LEFT");
    EXPECT_EQ(ids(previous("c", first, Source::StoreThenCloud).whole()), stored) << "the cloud refuses the read";
    EXPECT_EQ(answer_.calls(), 2);
    EXPECT_FALSE(answer_.parts[1].error) << "a refusal is no error: nothing older can be read";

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
    OlderAnswers answer;
    messages().getPreviousMessages("c", {newest}, Limit::all(), Source::StoreThenCloud, answer.completion());
    world_.drain();
    ASSERT_EQ(answer.calls(), 2);
    EXPECT_EQ(ids(answer.whole()), (std::vector<std::string>{sent[6], sent[5], sent[4], sent[3], sent[2], sent[1], sent[0]}));
}

// The cloud's read waits for the link, which may be down when the page is asked or drop before the cloud
// answers. Either way the stored part answers at once, and the cloud's part ends with the generic error and
// no messages instead of waiting: nothing older is known then, and a page asked once the link holds brings
// the cloud's messages, stored for the next page to find.
TEST_F(MyTD_Messages_PagesTest, TheStoredPartAnswersAtOnceAndTheCloudsPartEndsWhenTheLinkIsDownOrDrops) {
    struct Case {
        const char* name;
        bool onlineAtTheAsk;
    };
    for (const Case& c : {Case{"offline at the ask", false}, Case{"the link cut before the cloud answers", true}}) {
        SCOPED_TRACE(c.name);
        const std::string conversationId = c.onlineAtTheAsk ? "cut" : "offline";
        const std::vector<std::string> sent = history(conversationId, "1_V_1", 30);
        storeConversation(conversationId, "1_V_1");
        // The newest ten are shown, three older ones are stored: too few, the page needs the cloud.
        for (int i = 17; i < 30; ++i) receive(conversationId, sent[i]);
        const MyTD_Message oldestShown = *messageTable().getMessageById(sent[20]);
        if (!c.onlineAtTheAsk) setOnline(false);

        OlderAnswers answer;
        messages().getPreviousMessages(conversationId, {oldestShown}, Limit::atMost(25), Source::StoreThenCloud,
                                       answer.completion());
        if (c.onlineAtTheAsk) world_.world().setReachable(phone(), false);
        world_.drain();
        ASSERT_EQ(answer.calls(), 2) << "both parts answered while the link is down";
        EXPECT_EQ(ids(answer.pages[0]), (std::vector<std::string>{sent[19], sent[18], sent[17]}));
        EXPECT_TRUE(answer.parts[0].more);
        EXPECT_TRUE(answer.pages[1].empty());
        EXPECT_FALSE(answer.parts[1].more);
        ASSERT_TRUE(answer.parts[1].error);
        EXPECT_EQ(*answer.parts[1].error, generic());
        for (platform::Queue* queue : answer.queues) EXPECT_EQ(queue, mainQueue());

        world_.advance(60'000);
        setOnline(true);
        EXPECT_EQ(answer.calls(), 2) << "nothing follows once the link is back";
        const MyTD_Message oldestStored = *messageTable().getMessageById(sent[17]);
        const auto& later = previous(conversationId, oldestStored, Source::StoreThenCloud);
        std::vector<std::string> older;
        for (int i = 16; i >= 0; --i) older.push_back(sent[i]);
        EXPECT_EQ(ids(later.whole()), older) << "a later page brings the 17 older than the stored ones";
        EXPECT_FALSE(later.parts.back().error);
        for (int i = 0; i < 17; ++i) EXPECT_EQ(storedStatus(sent[i]), "RECEIVED") << i;
    }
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
            OlderAnswers answer;
            messages().getPreviousMessages("c", {stored[2]}, Limit::atMost(count), source, answer.completion());
            world_.drain();
            ASSERT_EQ(answer.calls(), 1);
            EXPECT_TRUE(answer.pages[0].empty());
            EXPECT_FALSE(answer.parts[0].more);
            EXPECT_FALSE(log_.contains("checkPreviousMessages")) << "the cloud was not asked";
        }
    }
}

// Every page comes the same way, whether the store alone answers it, the cloud adds to it or it holds
// nothing: on the main queue, after the call that asked has returned, once (twice for the older page that
// asks the cloud: its two parts). A screen that sets a flag after asking would otherwise see some answers
// before the flag and some after.
TEST_F(MyTD_Messages_PagesTest, EveryPageIsAnsweredLaterOnTheMainQueue) {
    const std::vector<std::string> sent = history("c", "1_V_1", 8);
    storeConversation("c", "1_V_1");
    std::vector<MyTD_Message> stored;
    for (const std::string& id : sent) stored.push_back(receive("c", id));
    const MyTD_Message second = stored[1];
    const MyTD_Message newest = stored[7];

    using Older = MyTD_Messages_Manager::OlderPageCompletion;
    const auto newer = [&](Limit limit, Older done) {
        messages().getNextMessages("c", {second}, limit, [done](std::vector<MyTD_Message> page) { done(std::move(page), {}); });
    };
    struct Case {
        const char* name;
        std::function<void(Older)> ask;
        int calls;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"older, store only", [&](Older done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(25),
                                                                               Source::StoreOnly, done); }, 1, 7},
        {"older, enough stored", [&](Older done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(25),
                                                                                  Source::StoreThenCloud, done); }, 1, 7},
        {"older, the cloud asked", [&](Older done) { messages().getPreviousMessages("c", {second}, Limit::atMost(25),
                                                                                    Source::StoreThenCloud, done); }, 2, 1},
        {"older, none", [&](Older done) { messages().getPreviousMessages("c", {newest}, Limit::atMost(0),
                                                                         Source::StoreThenCloud, done); }, 1, 0},
        {"newer, all", [&](Older done) { newer(Limit::all(), done); }, 1, 6},
        {"newer, two", [&](Older done) { newer(Limit::atMost(2), done); }, 1, 2},
        {"newer, none", [&](Older done) { newer(Limit::atMost(0), done); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OlderAnswers answer;
        answer.calling = true;
        c.ask(answer.completion());
        answer.calling = false;
        EXPECT_EQ(answer.calls(), 0) << "answered on the caller's stack";
        world_.drain();
        ASSERT_EQ(answer.calls(), c.calls);
        EXPECT_FALSE(answer.inCall);
        for (platform::Queue* queue : answer.queues) EXPECT_EQ(queue, mainQueue());
        EXPECT_EQ(answer.whole().size(), c.count);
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
    EXPECT_EQ(ids(answer.whole()), (std::vector<std::string>{sent[3], sent[2]})) << "newest first";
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
