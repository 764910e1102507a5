// Creating conversations on the creator's phone: the video session id first, the info node with the
// creator alone, the stored record, the first message, then the creator's join and the invitations.
#include <gtest/gtest.h>

#include "platform/cloud/database/commit.h"
#include "platform/cloud/storage/server.h"
#include "core/MyTD_CloudRules.h"
#include "posts/MyTD_Post.h"
#include "tests/conversations/membership_fixture.h"
#include "tests/support/json.h"
#include "tests/support/stored_files.h"

namespace tandivo {
namespace {

// Runs creations against a simulated cloud and then reads back what the creator's phone returned,
// what the cloud holds and what the phone stored. Each test starts with the video session service
// published and the login start already run, because a creation asks for a video session before it
// writes its first node. A test that needs that request to fail replaces the service's address
// afterwards.
class MyTD_Conversations_CreationTest : public test::MembershipTest {
protected:
    void SetUp() override {
        MembershipTest::SetUp();
        publishVideoSessions();
        runLoginStart();
    }

    // Runs one creation to its end. The drain lets pending work finish before the answer is
    // returned by value, since a completion arriving later could not reach the caller's copy.
    // Expecting exactly one call catches both a creation that never answers and one that answers
    // twice.
    test::ConversationAnswer create(const std::function<void(MyTD_Conversations_Manager::ConversationCompletion)>& call) {
        test::ConversationAnswer answer;
        call(answer.completion());
        world_.drain();
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }
    static std::vector<std::string> sorted(std::vector<std::string> list) {
        std::sort(list.begin(), list.end());
        return list;
    }
    // Sorting makes the comparison independent of the order of the keys. A null node has no items
    // and gives an empty list, so a missing users node shows up as a failed comparison, not as an
    // exception.
    std::vector<std::string> userKeys(const nlohmann::json& users) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : users.items()) keys.push_back(key);
        return sorted(keys);
    }
};

TEST_F(MyTD_Conversations_CreationTest, APrivateGroupIsWrittenWithItsCreatorAloneThenMessagedJoinedAndInvited) {
    const std::string dan = startPhone("D", "dan@example.com");
    // Dan's phone has just been started, so phone A is selected again: the creation has to run as
    // Ana, who is expected below as creator and admin.
    use("A");
    // What reaches the cloud, write by write.
    std::vector<nlohmann::json> writes;
    // Each commit becomes one object that maps every changed path to its new value, so the index
    // in writes is the order of the commits. The observer is in place before the creation, which
    // makes writes[0] the creation's first write.
    auto observed = server().observeCommits("test_marsek/conversations", [&](const platform::cloud::DatabaseCommit& commit) {
        nlohmann::json written = nlohmann::json::object();
        for (const auto& change : commit.changes) written[change.path] = change.after;
        writes.push_back(written);
    });
    ASSERT_TRUE(observed.ok());
    const test::ConversationAnswer created = create([&](auto done) {
        conversations().createNewConversationWithName("Ward 3", {bob_, carl_, dan}, std::nullopt, std::nullopt, done);
    });
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string id = created.value->details.conversationId;
    EXPECT_EQ(id.size(), 20u);
    // The conversation handed back lists the creator alone, although by now the cloud also holds
    // the three invited users as PENDING.
    EXPECT_EQ(userKeys(created.value->getDictionary(DATA_FOR_DATABASE)["users"]), std::vector<std::string>{ana_});

    const nlohmann::json details = cloud("conversations/" + id + "/info/details");
    EXPECT_EQ(details["conversation_type"], "PRIVATE_GROUP");
    EXPECT_EQ(details["creatorId"], ana_);
    EXPECT_EQ(details["adminId"], ana_);
    EXPECT_EQ(details["with_admin"], "ENABLED");
    EXPECT_EQ(details["name"], "Ward 3");
    EXPECT_EQ(details["streamingId"].get<std::string>().size(), 32u) << "the video session's id";
    EXPECT_TRUE(isServerTime(details["timestamp_creation"]));
    EXPECT_TRUE(isServerTime(details["timestamp_update"]));
    EXPECT_FALSE(details.contains("postId"));
    EXPECT_EQ(memberStatus(id, ana_), "ACTIVE");
    EXPECT_TRUE(isServerTime(cloud(memberPath(id, ana_))["timestamp_joined"]));
    // One mailbox entry each means that nobody is invited twice. Dan, whose phone was started in
    // this test, is treated like Bob and Carl.
    for (const std::string& userId : {bob_, carl_, dan}) {
        SCOPED_TRACE(userId);
        EXPECT_EQ(memberStatus(id, userId), "PENDING");
        EXPECT_EQ(mailbox(userId).size(), 1u);
    }
    // The comparison covers the whole list in order: creation first, then the join. An invitation
    // that posted a message of its own would fail here.
    EXPECT_EQ(cloudMessages(id), (std::vector<std::string>{ana_ + ":SYSTEM:Ana Rossi ha creato la conversazione",
                                                          ana_ + ":SYSTEM:Ana Rossi partecipa alla conversazione"}));
    const auto row = logged().getUserLoggedPrivateConversation(id);
    EXPECT_EQ(row->status, "OPEN");
    EXPECT_EQ(row->status_notifications, "ENABLED");
    // The creator joins without being invited, so the invitation time stays zero. A post's
    // discussion differs: there it equals the join time.
    EXPECT_EQ(row->timestamp_invited, 0);
    EXPECT_TRUE(messageSync(id));
    EXPECT_EQ(conversationTopics(), std::vector<std::string>{id});
    EXPECT_GT(conversationTable().getConversationById(id)->last_message.timestamp_creation, 0);

    // The info node first (the creator alone), then the first message, before anything else.
    ASSERT_GE(writes.size(), 3u);
    // Commits report paths from the top of the database, including test_marsek, whereas cloud() is
    // given paths below it.
    const std::string root = "/test_marsek/conversations/" + id;
    EXPECT_EQ(userKeys(writes[0][root + "/info/users"]), std::vector<std::string>{ana_}) << writes[0].dump();
    // Every path of the second commit must lie under this conversation's messages, so a join or an
    // invitation written together with the first message would fail. Only the path ending in
    // /details carries the text.
    for (const auto& [path, value] : writes[1].items()) {
        EXPECT_NE(path.find(root + "/messages/"), std::string::npos) << path;
        if (path.ends_with("/details")) {
            EXPECT_EQ(value["text"], "Ana Rossi ha creato la conversazione");
        }
    }
}

TEST_F(MyTD_Conversations_CreationTest, APictureNeedsItsThumbnailAndItsAddressesGoIntoTheInfo) {
    const test::ConversationAnswer pictured = create([&](auto done) {
        conversations().createNewConversationWithName("Ward 4", {}, platform::Bytes{1, 2, 3}, platform::Bytes{4, 5},
                                                      done);
    });
    ASSERT_FALSE(pictured.error) << pictured.error->text();
    const nlohmann::json details = cloud("conversations/" + pictured.value->details.conversationId + "/info/details");
    EXPECT_FALSE(details.value("image_url", "").empty());
    EXPECT_FALSE(details.value("thumbnail_url", "").empty());

    std::vector<std::string> stored;
    // Observing starts after the first creation, so its two uploads are not counted and the list
    // holds only what the second one stores.
    auto observed = world_.world().shared<platform::cloud::StorageServer>().observeFiles(
        "test_marsek", [&](const auto& change) { stored.push_back(change.metadata.path); });
    // A picture without a thumbnail does not refuse the creation: the conversation is made, but
    // with no upload and no image address.
    const test::ConversationAnswer bare = create([&](auto done) {
        conversations().createNewConversationWithName("Ward 5", {}, platform::Bytes{1, 2, 3}, std::nullopt, done);
    });
    ASSERT_FALSE(bare.error);
    EXPECT_TRUE(stored.empty()) << "nothing uploaded";
    EXPECT_EQ(cloud("conversations/" + bare.value->details.conversationId + "/info/details").value("image_url", ""), "");
}

// A group created with a picture whose creation fails, or whose picture comes up in part, leaves no file.
TEST_F(MyTD_Conversations_CreationTest, AGroupCreationThatFailsOrLosesItsPictureLeavesNoFile) {
    // These rules let a signed-in user read everything but write only the thumbnail, so of the two
    // uploads the picture itself is refused.
    const auto thumbnailsOnly = nlohmann::json{
        {"rules",
         {{"test_marsek",
           {{".read", "auth != null"},
            {"conversations", {{"$cid", {{"details", {{"thumbnail", {{".write", "auth != null"}}}}}}}}}}}}}};
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool created;
    };
    // The cases differ in outcome: losing the video session fails the whole creation, while losing
    // the picture still gives a conversation, only without an image.
    const std::vector<Case> cases = {
        {"the video session request fails",
         [&] { setCloud("constants/" + std::string(CREATE_SESSION_GROUP_URL) + "/details/value", "http://127.0.0.1:9/none"); },
         false},
        {"only the thumbnail could be stored",
         [&] { ASSERT_FALSE(world_.world().shared<platform::cloud::StorageServer>().setRules(thumbnailsOnly)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a dead service address behind, so the working one is published
        // again and the rules are reloaded before each case makes its own change.
        publishVideoSessions();
        ASSERT_FALSE(MyTD_CloudRules::loadRules(world_.world()));
        world_.drain();
        c.arrange();
        world_.drain();
        const nlohmann::json before = cloud("conversations");
        // Built after the arrangement and just before the creation, so that the changes it counts
        // come from the creation.
        test::StoredFiles files(world_.world(), "test_marsek");
        const test::ConversationAnswer answer = create([&](auto done) {
            conversations().createNewConversationWithName(c.name, {bob_}, platform::Bytes{1, 2, 3},
                                                          platform::Bytes{4, 5}, done);
        });
        // Without this check the next one would also pass if no upload had ever been tried.
        // Together they show that files were stored and then removed.
        EXPECT_GT(files.changes(), 0) << "something was uploaded";
        EXPECT_TRUE(files.paths().empty()) << files.paths().size() << " files left";
        EXPECT_EQ(!answer.error, c.created);
        if (c.created) {
            const std::string id = answer.value->details.conversationId;
            EXPECT_EQ(cloud("conversations/" + id + "/info/details").value("image_url", ""), "");
        } else {
            EXPECT_EQ(cloud("conversations"), before) << "nothing written";
        }
    }
}

TEST_F(MyTD_Conversations_CreationTest, OneToOneOpensTheStoredConversationAndTwoCallsInARowMakeOne) {
    test::ConversationAnswer first;
    test::ConversationAnswer second;
    conversations().createOrOpenConversationWithUserId(bob_, first.completion());
    // The second call is made before the drain, while the first creation may still be under way.
    // Both must be answered with the same conversation, and the cloud must hold just one.
    conversations().createOrOpenConversationWithUserId(bob_, second.completion());
    world_.drain();
    ASSERT_FALSE(first.error) << first.error->text();
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(cloud("conversations").size(), 1u);
    const std::string id = first.value->details.conversationId;
    EXPECT_EQ(cloud("conversations/" + id + "/info/details/conversation_type"), "1_V_1");
    EXPECT_EQ(cloud("conversations/" + id + "/info/details/with_admin"), "DISABLED");
    EXPECT_EQ(memberStatus(id, bob_), "PENDING");

    const nlohmann::json tree = cloud("conversations");
    test::ConversationAnswer again;
    // No drain has run when during() returns, so inCall proves that an existing conversation is
    // answered from inside the call. The unchanged tree shows that opening it writes nothing under
    // conversations.
    again.during([&] { conversations().createOrOpenConversationWithUserId(bob_, again.completion()); });
    world_.drain();
    EXPECT_TRUE(again.inCall) << "answered at once";
    EXPECT_EQ(again.value->details.conversationId, id);
    EXPECT_EQ(cloud("conversations"), tree);
}

TEST_F(MyTD_Conversations_CreationTest, APostsDiscussionIsPublicNamedAfterItAndInvitesNobody) {
    setCloud("sections/news/details", {{"sectionId", "news"}, {"section_type", "SECTION_TYPE_NORMAL"}});
    // The post exists only in memory here. Creating its discussion is what writes it to the cloud,
    // already carrying the conversation's id.
    MyTD_Post post;
    post.details.postId = "p1";
    post.details.creatorId = ana_;
    post.details.sectionId = "news";
    post.main.title = "Grand rounds";
    const test::ConversationAnswer created =
        create([&](auto done) { conversations().createConversationForPost(post, done); });
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string id = created.value->details.conversationId;
    EXPECT_EQ(cloud("posts/p1/details/conversationId"), id) << "the post is written with its discussion";
    EXPECT_EQ(cloud("posts/p1/main/title"), "Grand rounds");
    const nlohmann::json details = cloud("conversations/" + id + "/info/details");
    EXPECT_EQ(details["conversation_type"], "PUBLIC_GROUP");
    EXPECT_EQ(details["name"], "Grand rounds");
    EXPECT_EQ(details["postId"], "p1");
    EXPECT_EQ(details["with_admin"], "DISABLED");
    // Unlike a private group, the discussion gets the creation message alone, with no message for
    // the creator's join.
    EXPECT_EQ(cloudMessages(id), std::vector<std::string>{ana_ + ":SYSTEM:Ana Rossi ha creato la conversazione"});
    EXPECT_EQ(cloud("conversations/" + id + "/info/users").size(), 1u);
    const auto row = logged().getUserLoggedPrivateConversation(id);
    EXPECT_EQ(row->status, "OPEN");
    EXPECT_EQ(row->timestamp_invited, row->timestamp_joined);
    // Two zero times would also be equal, so this makes sure that the times were really set.
    EXPECT_GT(row->timestamp_invited, 0);
}

TEST_F(MyTD_Conversations_CreationTest, WithoutTheVideoSessionServiceNothingIsMade) {
    setCloud("constants/" + std::string(CREATE_SESSION_GROUP_URL) + "/details/value", "http://127.0.0.1:9/none");
    // The login start already ran in SetUp with the working address, so it runs again after the
    // address is replaced.
    runLoginStart();
    const test::ConversationAnswer refused = create([&](auto done) {
        conversations().createNewConversationWithName("Ward 6", {bob_}, std::nullopt, std::nullopt, done);
    });
    EXPECT_TRUE(isGeneric(refused.error));
    EXPECT_FALSE(refused.value);
    // The session is requested before the info node is written, so a refusal leaves no
    // conversation, no invitation and no topic to undo.
    EXPECT_TRUE(cloud("conversations").is_null());
    EXPECT_TRUE(mailbox(bob_).is_null());
    EXPECT_TRUE(conversationTopics().empty());
    // The table may hold a placeholder row, so the test accepts that id and fails on any other
    // instead of asking for an empty table.
    for (const auto& row : logged().getUserLoggedPrivateConversations().elements) {
        EXPECT_EQ(row.conversationId, "___INITIALIZATION___");
    }
}

}  // namespace
}  // namespace tandivo
