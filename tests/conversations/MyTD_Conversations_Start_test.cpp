// The followed conversations' start after log-in and their end at log-out, through the log-in start and
// the log-out the application runs.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_PushManager.h"
#include "tests/conversations/conversations_cloud_fixture.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {
namespace {

class MyTD_Conversations_StartTest : public test::ConversationsCloudTest {
protected:
    void SetUp() override { ana_ = startPhone("A", "ana@example.com"); }

    // The index of the first (or last) log line holding text, -1 when none.
    long lineOf(const std::string& text, bool last = false) const {
        const auto lines = log_.lines();
        long found = -1;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) == std::string::npos) continue;
            found = static_cast<long>(i);
            if (!last) break;
        }
        return found;
    }

    std::set<std::string> topics() {
        const auto list = conversationTopics();
        return {list.begin(), list.end()};
    }

    std::string ana_;
};

TEST_F(MyTD_Conversations_StartTest, TopicsAreSettledFirstThenTheOpenRowsAreLookedUpAndSynced) {
    // c1 is stored on the phone; c2 and c3 only in the cloud; c4 is an invitation not yet answered.
    for (const char* id : {"c1", "c2", "c3", "c4"}) shareConversation(id, "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    conversationTable().insertUpdateConversation(
        "c1", {{"details", {{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}}}});
    saveRow("c1", "OPEN", "ENABLED", "PRIVATE_GROUP", 40);
    saveRow("c2", "OPEN", "DISABLED", "PRIVATE_GROUP", 30);
    saveRow("c3", "OPEN", "", "PRIVATE_GROUP", 20);
    saveRow("c4", "PENDING", "ENABLED", "PRIVATE_GROUP", 10);
    // Topics left from before: the start unsubscribes c2's and leaves c3's alone.
    MyTandivo::pushManager().registerForPushChannel("c2");
    MyTandivo::pushManager().registerForPushChannel("c3");
    world_.drain();
    const size_t before = log_.lines().size();

    runLoginStart();

    EXPECT_EQ(topics(), (std::set<std::string>{"c1", "c3"}));
    const long firstLookup = lineOf("MyTD_Conversations_Manager:getConversation");
    ASSERT_GT(firstLookup, static_cast<long>(before));
    EXPECT_LT(lineOf("MyTD_Conversations_Manager:enablePushForConversation", true), firstLookup);
    EXPECT_LT(lineOf("MyTD_Conversations_Manager:disablePushForConversation", true), firstLookup);
    for (const char* id : {"c1", "c2", "c3"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(messageSync(id));
        EXPECT_EQ(listeners(id), allThree());
        EXPECT_TRUE(conversationTable().getConversationById(id)) << "read from the cloud when not stored";
    }
    EXPECT_FALSE(messageSync("c4"));
    EXPECT_TRUE(listeners("c4").empty());
    EXPECT_FALSE(messageSync("___INITIALIZATION___")) << "the sentinel row starts nothing";

    // A second start attaches nothing new: the same listeners stay recorded.
    const auto conversationEntries = conversationsCloud().handlers().entries();
    const auto messageEntries = messagesCloud().handlers(false).entries();
    runLoginStart();
    const auto handles = [](const std::vector<MyTD_NetworkData_Handler>& entries) {
        std::vector<platform::cloud::ObserverHandle> list;
        for (const auto& entry : entries) list.push_back(entry.handler);
        return list;
    };
    EXPECT_EQ(handles(conversationsCloud().handlers().entries()), handles(conversationEntries));
    EXPECT_EQ(handles(messagesCloud().handlers(false).entries()), handles(messageEntries));
}

TEST_F(MyTD_Conversations_StartTest, ARefusedLookupStartsNoSyncAnAbsentNodeStillDoes) {
    // "theirs" exists without ana, "gone" does not exist: the rules refuse both reads.
    shareConversation("theirs", "PRIVATE_GROUP", {{"someone", "ACTIVE"}});
    saveRow("theirs", "OPEN", "ENABLED");
    saveRow("gone", "OPEN", "ENABLED");
    runLoginStart();
    for (const char* id : {"theirs", "gone"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(messageSync(id));
        EXPECT_TRUE(listeners(id).empty());
        EXPECT_FALSE(conversationTable().getConversationById(id));
    }
    // Topics follow the rows, not the reads: the phone asks for both, and the push service refuses both, as
    // ana is a member of neither.
    for (const char* id : {"theirs", "gone"}) {
        SCOPED_TRACE(id);
        EXPECT_GE(lineOf(std::string("Subscription to channel ") + id + " failed"), 0);
    }
    EXPECT_TRUE(topics().empty());
}

TEST_F(MyTD_Conversations_StartTest, WithoutRulesAnAbsentNodeIsNoRefusalItIsSyncedAndListenedTo) {
    ASSERT_FALSE(server().setRules(nlohmann::json{{"rules", {{".read", true}, {".write", true}}}}));
    saveRow("gone", "OPEN", "ENABLED");
    runLoginStart();
    EXPECT_TRUE(messageSync("gone"));
    EXPECT_EQ(listeners("gone"), allThree());
}

TEST_F(MyTD_Conversations_StartTest, LogoutUnsubscribesAndStopsTheOpenRowsOnlyThenTheSweepLeavesNoListener) {
    shareConversation("c1", "PRIVATE_GROUP", {{ana_, "ACTIVE"}});
    shareConversation("pub", "PUBLIC_GROUP", {});
    saveRow("c1", "OPEN", "ENABLED");
    runLoginStart();
    // The post's public discussion is followed for a while: looked up, synced, its row "LEFT".
    saveRow("pub", "LEFT", "DISABLED", "PUBLIC_GROUP");
    ASSERT_TRUE(lookUp("pub").answer.value);
    messages().synchMessagesForConversation("pub");
    MyTandivo::pushManager().registerForPushChannel("pub");
    world_.drain();
    ASSERT_TRUE(messageSync("c1"));
    ASSERT_TRUE(messageSync("pub"));

    conversations().logout();
    world_.drain();
    EXPECT_EQ(conversationTopics(), std::vector<std::string>{"pub"}) << "the public discussion's topic is left alone";
    EXPECT_FALSE(messageSync("c1"));
    EXPECT_TRUE(messageSync("pub"));
    EXPECT_EQ(listeners("c1"), allThree()) << "the listeners go with the sweep";

    // Through the application's log-out: every recorded listener goes, and nothing the conversations
    // hear posts an event any more; the core's version watch still answers.
    MyTandivo::loginManager().logout(nullptr);
    world_.drain();
    auto& core = MyTandivo::networkManager();
    EXPECT_TRUE(core.conversationsNetworkManager()->handlers().empty());
    EXPECT_TRUE(core.messagesNetworkManager()->handlers(false).empty());
    EXPECT_TRUE(core.messagesNetworkManager()->handlers(true).empty());
    EXPECT_TRUE(core.usersNetworkManager()->handlers().empty());
    events_.clear();
    setCloud("conversations/c1/info/details/name", "renamed");
    setCloud("conversations/c1/info/users/" + ana_ + "/timestamp_lastWriting", 5);
    setCloud("conversations/c1/info/counters/counter_messages", 3);
    setCloud("conversations/pub/info/details/name", "renamed");
    world_.drain();
    EXPECT_TRUE(events_.empty()) << events_.front().name;
    EXPECT_TRUE(core.isConnected());
    setCloud("public/APP_MIN_VERSION_ALLOWED", 200);
    world_.drain();
    EXPECT_EQ(takeEvents(MyTD_EVENT_PUBLIC_VERSION_UPDATED).size(), 1u);
}

}  // namespace
}  // namespace tandivo
