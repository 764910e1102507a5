// What a conversation's three listeners bring to a phone that looked it up: another member's changes to
// the members, the details and the counters, each stored and announced from the background queue.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "tests/conversations/conversations_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

class MyTD_Conversations_ListenersTest : public test::ConversationsCloudTest {
protected:
    void SetUp() override {
        bob_ = startPhone("B", "bob@example.com");
        ana_ = startPhone("A", "ana@example.com");
        // Ana's group, in which every member administers; newest member change at 20.
        setCloud("conversations/g/info",
                 {{"details",
                   {{"conversationId", "g"},
                    {"conversation_type", "PRIVATE_GROUP"},
                    {"creatorId", ana_},
                    {"adminId", ana_},
                    {"with_admin", "DISABLED"},
                    {"name", "Group"},
                    {"image_url", "old-image"},
                    {"thumbnail_url", "old-thumb"}}},
                  {"counters", {{"counter_messages", 1}, {"timestamp_update", 3}}},
                  {"users",
                   {{ana_, {{"userId", ana_}, {"status", "ACTIVE"}, {"timestamp_status_update", 10}}},
                    {bob_, {{"userId", bob_}, {"status", "ACTIVE"}, {"timestamp_status_update", 20}}}}}});
    }

    size_t linesWith(const std::string& text) const {
        const auto lines = log_.lines();
        return static_cast<size_t>(std::count_if(
            lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    // Ana's phone heard times events of that name, each for the conversation, on the background queue;
    // forgets every recorded event.
    void expectHeard(const char* name, const std::string& conversationId, size_t times = 1) {
        SCOPED_TRACE(name);
        const auto events = takeEvents(name);
        EXPECT_EQ(events.size(), times);
        for (const auto& event : events) {
            EXPECT_EQ(event.phone, "A");
            EXPECT_EQ(event.userInfo, (nlohmann::json{{MyTD_EVENT_USERINFO_CONVERSATION_ID, conversationId}}));
            EXPECT_EQ(event.queue, background());
        }
    }

    MyTD_Conversation stored(const std::string& conversationId) {
        return conversationTable().getConversationById(conversationId).value_or(MyTD_Conversation{});
    }

    std::string ana_;
    std::string bob_;
};

TEST_F(MyTD_Conversations_ListenersTest, AnotherMembersChangesAreStoredAndAnnouncedOnTheLookingPhone) {
    ASSERT_TRUE(lookUp("g").answer.value);
    events_.clear();
    const size_t changed = linesWith("synchConversationUsers:response");
    const size_t added = linesWith("synchConversationUsers:response2");

    // Bob marks that he is typing: his entry changes at the newest stored status time (20), so it comes
    // through the child-changed listener alone.
    use("B");
    conversationsCloud().updateWritingFlagForUser(bob_, "g");
    world_.drain();
    use("A");
    EXPECT_EQ(linesWith("synchConversationUsers:response") - changed, 1u);
    EXPECT_EQ(linesWith("synchConversationUsers:response2"), added);
    expectHeard(MyTD_EVENT_CONVERSATION_UPDATED_USERS, "g");

    // Bob renames the group (he administers it, as every member does here).
    use("B");
    MyTD_Conversation_Details details;
    details.setFromDictionary(cloud("conversations/g/info/details"));
    details.name = "Renamed";
    test::Answered<MyTD_Conversation_Details> renamed;
    conversationsCloud().updateConversationDetails(details, renamed.completion());
    world_.drain();
    ASSERT_FALSE(renamed.error) << renamed.error->text();
    use("A");
    EXPECT_EQ(stored("g").details.name, "Renamed");
    expectHeard(MyTD_EVENT_CONVERSATION_UPDATED_DETAILS, "g");

    // A counter changes in the cloud.
    setCloud("conversations/g/info/counters/counter_messages", 2);
    world_.drain();
    EXPECT_EQ(stored("g").counters.counter_messages, 2);
    EXPECT_EQ(stored("g").counters.timestamp_update, 3) << "the other counter stays";
    expectHeard(MyTD_EVENT_CONVERSATION_UPDATED_COUNTERS, "g");

    // Bob leaves: his entry moves past the newest stored time. The child-added listener started at that
    // time, so the entry is in its window already: the child-changed listener alone brings it, once.
    use("B");
    MyTD_Conversation_User bob;
    bob.setFromDictionary(cloud("conversations/g/info/users/" + bob_));
    bob.status = "LEFT";
    test::Answered<MyTD_Conversation_User> left;
    conversationsCloud().updateUser(bob, "g", left.completion());
    world_.drain();
    ASSERT_FALSE(left.error) << left.error->text();
    use("A");
    EXPECT_EQ(stored("g").users.getUserById(bob_)->status, "LEFT");
    EXPECT_GT(stored("g").users.getUserById(bob_)->timestamp_status_update, 20);
    EXPECT_EQ(linesWith("synchConversationUsers:response2"), added);
    expectHeard(MyTD_EVENT_CONVERSATION_UPDATED_USERS, "g");
}

TEST_F(MyTD_Conversations_ListenersTest, ANewPictureMarksTheCachedPictureNotValidAndKeepsAnUnchangedThumbnail) {
    ASSERT_TRUE(lookUp("g").answer.value);
    const std::string mediaId = MyTD_Media_Manager::getConversation_MediaId("g");
    auto& media = *MyTandivo::dbManager().mediaDBManager();
    {
        MyTD_Media cached = *media.getMediaById(mediaId);
        EXPECT_FALSE(cached.isDataValid()) << "a new record waits for its first download";
        cached.setNewData(platform::Bytes{1, 2, 3});
        cached.setNewThumbnail(platform::Bytes{4, 5});
        media.insertUpdateMedia(cached);
    }
    setCloud("conversations/g/info/details/image_url", "new-image");
    world_.drain();
    const MyTD_Media cached = *media.getMediaById(mediaId);
    EXPECT_FALSE(cached.isDataValid());
    EXPECT_TRUE(cached.isThumbnailValid());
    EXPECT_EQ(cached.data_url, "new-image");
    EXPECT_EQ(cached.thumbnail_url, "old-thumb");
}

TEST_F(MyTD_Conversations_ListenersTest, AConversationNotStoredStartsItsMemberListenerAt1) {
    setCloud("conversations/n/info/users",
             {{ana_, {{"userId", ana_}, {"status", "ACTIVE"}, {"timestamp_status_update", 1}}},
              {"early", {{"userId", "early"}, {"status", "ACTIVE"}, {"timestamp_status_update", 0}}},
              {"late", {{"userId", "late"}, {"status", "PENDING"}, {"timestamp_status_update", 7}}}});
    conversationsCloud().synchConversation("n");
    world_.drain();
    const MyTD_Conversation conversation = stored("n");
    EXPECT_TRUE(conversation.users.getUserById(ana_)) << "an entry at 1 arrives";
    EXPECT_TRUE(conversation.users.getUserById("late"));
    EXPECT_FALSE(conversation.users.getUserById("early")) << "one at 0 does not";
}

TEST_F(MyTD_Conversations_ListenersTest, DeliveriesNamingAnotherIdThanTheirPathAreSkipped) {
    ASSERT_FALSE(server().setRules(nlohmann::json{{"rules", {{".read", true}, {".write", true}}}}));
    ASSERT_TRUE(lookUp("g").answer.value);
    events_.clear();
    setCloud("conversations/g/info/details/conversationId", "other");
    setCloud("conversations/g/info/users/" + bob_ + "/userId", "someone");
    world_.drain();
    EXPECT_FALSE(conversationTable().getConversationById("other"));
    EXPECT_EQ(stored("g").details.name, "Group");
    EXPECT_FALSE(stored("g").users.getUserById("someone"));
    EXPECT_TRUE(takeEvents(MyTD_EVENT_CONVERSATION_UPDATED_DETAILS).empty());

    // A single read of such a node answers as for an absent one and stores nothing.
    setCloud("conversations/h/info/details", {{"conversationId", "g"}, {"name", "Not g"}});
    test::ConversationAnswer read;
    conversationsCloud().checkConversation("h", read.completion());
    world_.drain();
    ASSERT_TRUE(read.error);
    EXPECT_EQ(read.error->code, 0);
    EXPECT_EQ(stored("g").details.name, "Group");
    EXPECT_FALSE(conversationTable().getConversationById("h"));
}

}  // namespace
}  // namespace tandivo
