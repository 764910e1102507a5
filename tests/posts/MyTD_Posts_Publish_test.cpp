// Publishing a post with its public discussion, and the favourites that follow that discussion, on the
// members' phones started through the log-in start, against the World's video session service.
#include <algorithm>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_Messages_DBManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/json.h"
#include "tests/support/stored_files.h"

namespace tandivo::test {
namespace {

// Two members on two phones: boss publishes, bob receives, follows or is refused. Most calls act
// on the current phone, so the order of the use calls decides whose tables and rights a check is
// about.
class MyTD_Posts_PublishTest : public PostsCloudTest {
protected:
    // The video session service is published before anyone starts, because creating the discussion
    // depends on it. Boss is started last and so is the current member at the start of a test.
    void SetUp() override {
        publishVideoSessions();
        bob_ = startMember("B", "bob@example.com");
        boss_ = startMember("A", "boss@example.com");
    }

    // Returns after the drain, with the publication finished or refused, and checks for every
    // caller that the completion ran exactly once. Whether an error is right is left to the
    // caller.
    PostAnswer createNew(const MyTD_Post& post) {
        PostAnswer answer;
        posts().createNewPost(post, answer.completion());
        world_.drain();
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }
    // The conversations in the cloud that carry the post's id.
    std::vector<std::string> discussionsOf(const std::string& postId) {
        // Looks through all conversations instead of following the post's own conversationId, so a
        // second or orphaned discussion for the same post would show up as well.
        std::vector<std::string> found;
        const nlohmann::json all = cloud("conversations");
        if (!all.is_object()) return found;
        for (const auto& [id, node] : all.items()) {
            if (node["info"]["details"].value("postId", "") == postId) found.push_back(id);
        }
        return found;
    }
    // Boss's post in the administrators' section, published; boss's phone stays current.
    MyTD_Post published(const std::string& title = "Board meeting") {
        // On failure the test is marked as failed and an empty post is returned, so callers go on
        // with empty ids instead of reading a missing value.
        const PostAnswer answer = createNew(draft(kAdminSection, title));
        EXPECT_FALSE(answer.error) << answer.error->text();
        return answer.value.value_or(MyTD_Post{});
    }
    // Acts for the current member. The error is handed back unchecked, since one caller expects
    // it.
    Written mark(bool favorite, const std::string& postId) {
        Written done;
        if (favorite) {
            posts().setFavorite(postId, done.completion());
        } else {
            posts().setNotFavorite(postId, done.completion());
        }
        world_.drain();
        EXPECT_EQ(done.calls, 1);
        return done;
    }

    std::string bob_;
    std::string boss_;
};

TEST_F(MyTD_Posts_PublishTest, AnAdministratorPublishesAPostWithItsAttachmentAndItsDiscussion) {
    MyTD_Post post = draft(kAdminSection, "Board meeting");
    const std::string postId = post.details.postId;
    // The attachment goes up before the publication, and its address is then part of the draft:
    // the same file_url must reappear under medias/m1 in the cloud.
    const MyTD_Post_Main_Media agenda = attachAgenda(post);
    ASSERT_FALSE(agenda.file_url.empty());
    EXPECT_TRUE(cloud("posts/" + postId).is_null()) << "uploaded before the post exists";

    // Boss's own feed stopped: the publication itself stores nothing.
    postsCloud().removeAllHandlers();
    const PostAnswer answer = createNew(post);
    ASSERT_FALSE(answer.error) << answer.error->text();
    // With the feed stopped, a row found here could only have been written by the publication. The
    // row is meant to come by one path, the feed, on the author's phone too.
    EXPECT_FALSE(postTable().getPostById(postId)) << "stored only once a feed brings it";
    // The discussion's id is learned from the answered post. Comparing with a list of one element
    // proves both that it is the right discussion and that there is no other.
    const std::string discussion = answer.value->details.conversationId;
    EXPECT_EQ(discussionsOf(postId), std::vector<std::string>{discussion});
    EXPECT_EQ(cloud("posts/" + postId + "/details/conversationId"), discussion);
    EXPECT_EQ(cloud("posts/" + postId + "/details/creatorId"), boss_);
    EXPECT_EQ(cloud("posts/" + postId + "/main/medias/m1/file_url"), agenda.file_url);
    const nlohmann::json details = cloud("conversations/" + discussion + "/info/details");
    EXPECT_EQ(details["conversation_type"], "PUBLIC_GROUP");
    EXPECT_EQ(details["name"], "Board meeting");
    EXPECT_EQ(details["postId"], postId);
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "OPEN") << "the creator joined";

    // Bob's feed has already received the post during the drain in createNew; switching phones
    // just makes his tables and events the ones being read.
    use("B");
    EXPECT_EQ(takePostEvents("B"), std::vector<std::string>{"MyTD_EVENT_POST_ADDED " + postId});
    EXPECT_TRUE(postTable().getPostById(postId));
    // B's lookup also brings the discussion and the author's profile.
    posts().getPost(postId, nullptr);
    world_.drain();
    EXPECT_TRUE(MyTandivo::dbManager().conversationsDBManager()->getConversationById(discussion));
    EXPECT_TRUE(publicTable().getUserPublicById(boss_));
}

TEST_F(MyTD_Posts_PublishTest, APostTheMemberMayNotPublishMakesNoDiscussion) {
    use("B");
    // Bob's own phone knows that he may not write in this section, so this differs from the test
    // below in which his phone believes he may.
    const MyTD_Post post = draft(kAdminSection, "Not mine to post");
    const PostAnswer refused = createNew(post);
    ASSERT_TRUE(refused.error);
    // Code 0 is the generic error; the two checks that follow show that neither half of the
    // publication reached the cloud.
    EXPECT_EQ(refused.error->code, 0);
    EXPECT_TRUE(refused.inCall || refused.calls == 1);
    EXPECT_TRUE(cloud("conversations").is_null());
    EXPECT_TRUE(cloud("posts/" + post.details.postId).is_null());
}

TEST_F(MyTD_Posts_PublishTest, ARefusedPostWriteLeavesNoDiscussionAndTheRetryMakesOne) {
    MyTD_Post post = draft(kAdminSection, "Second try");
    const std::string postId = post.details.postId;
    // Something already stands at the post's place: the rules refuse the creation.
    setCloud("posts/" + postId + "/counters/counter_likes", 1);
    const PostAnswer refused = createNew(post);
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.value);
    // The discussion and the post stand or fall together. Were the discussion written first on its
    // own, one without a post would stay behind here.
    EXPECT_TRUE(cloud("conversations").is_null()) << "the discussion was refused with the post";

    // Writing null removes the node, so the retry can create it. The same draft with the same id
    // is used, and a leftover of the first attempt would show as a second discussion.
    setCloud("posts/" + postId, nullptr);
    const PostAnswer retried = createNew(post);
    ASSERT_FALSE(retried.error) << retried.error->text();
    const std::string discussion = retried.value->details.conversationId;
    EXPECT_EQ(discussionsOf(postId), std::vector<std::string>{discussion});
    EXPECT_EQ(cloud("posts/" + postId + "/details/conversationId"), discussion);
}

// Bob is no administrator, but his phone's copy of the administrators' list says he is, so it offers him
// the administrators' section: the rules refuse his post, and nothing of it stays, its discussion and the
// attachment he uploaded for it included.
TEST_F(MyTD_Posts_PublishTest, APublicationTheRulesRefuseLeavesNothingInTheCloudOrInStorage) {
    use("B");
    // Changes what the phone believes, not what the cloud's rules accept, so the refusal has to
    // come from the cloud after the attachment is already uploaded.
    listAdministratorsOnPhone("boss@example.com,bob@example.com");
    const auto writable = MyTandivo::dataManager().sectionsManager()->getAllSectionsToWriteOn();
    // Makes sure the phone does offer the section. Otherwise the publication would stop on the
    // phone and the clean-up after a cloud refusal would go untested.
    ASSERT_TRUE(std::any_of(writable.begin(), writable.end(),
                            [](const MyTD_Section& section) { return section.details.sectionId == kAdminSection; }));

    test::StoredFiles files(world_.world(), "test_marsek");
    MyTD_Post post = draft(kAdminSection, "Not mine to post");
    const std::string postId = post.details.postId;
    ASSERT_FALSE(attachAgenda(post).file_url.empty());
    // Two files must be there first; without this check, finding none at the end would also hold
    // if nothing had been uploaded.
    ASSERT_EQ(files.paths().size(), 2u) << "the file and its thumbnail";

    const PostAnswer refused = createNew(post);
    ASSERT_TRUE(refused.error);
    EXPECT_FALSE(refused.value);
    EXPECT_TRUE(cloud("posts/" + postId).is_null());
    EXPECT_TRUE(cloud("conversations").is_null());
    // Files are not part of the refused database write, so the publication has to delete them
    // itself, the thumbnail as well as the file.
    EXPECT_TRUE(files.paths().empty()) << files.paths().size() << " files left";
}

TEST_F(MyTD_Posts_PublishTest, AFavouriteFollowsTheDiscussionAndItsRemovalLeavesIt) {
    const MyTD_Post post = published();
    const std::string postId = post.details.postId;
    const std::string discussion = post.details.conversationId;

    use("B");
    // Bob's phone must hold the post, because the favourite takes the discussion to follow from
    // the stored post; with an unknown post the call ends in an error, as at the end of this test.
    ASSERT_TRUE(postTable().getPostById(postId));
    ASSERT_FALSE(mark(true, postId).error);
    EXPECT_TRUE(posts().isFavorite(postId));
    EXPECT_EQ(cloud("users/" + bob_ + "/private/posts/" + postId + "/status"), "FAVORITE");
    // Marking does two things: it writes the status in bob's private row and it joins him to the
    // discussion, whose state becomes OPEN.
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "OPEN");

    use("A");
    // Sent from boss's phone, so finding it in bob's table proves delivery through the discussion
    // and not a local copy.
    const std::string welcome = sendInDiscussion(discussion, "welcome");
    ASSERT_FALSE(welcome.empty());
    use("B");
    EXPECT_TRUE(MyTandivo::dbManager().messagesDBManager()->getMessageById(welcome))
        << "the message reaches the member who follows";

    ASSERT_FALSE(mark(false, postId).error);
    EXPECT_FALSE(posts().isFavorite(postId));
    // Removal keeps the row and writes "NONE", and the conversation likewise stays on record as
    // LEFT instead of disappearing.
    EXPECT_EQ(cloud("users/" + bob_ + "/private/posts/" + postId + "/status"), "NONE");
    EXPECT_EQ(logged().getUserLoggedPrivateConversation(discussion)->status, "LEFT");

    // A post B does not store: nothing to follow, nothing written.
    const Written unknown = mark(true, "not-stored");
    // A favourite needs the stored post's discussion, so nothing is written without it. A like
    // differs: its mark is written even for a post that is not stored.
    ASSERT_TRUE(unknown.error);
    EXPECT_EQ(unknown.error->code, 0);
    EXPECT_TRUE(cloud("users/" + bob_ + "/private/posts/not-stored").is_null());
}

// Boss writes twice in the discussion within one server millisecond (the clock does not move): bob, who
// stored the first message and dropped the favourite in between, gets the second when he marks it again.
TEST_F(MyTD_Posts_PublishTest, AFavouriteMarkedAgainBringsAMessageOfTheNewestStoredMillisecond) {
    const MyTD_Post post = published();
    const std::string postId = post.details.postId;
    const std::string discussion = post.details.conversationId;
    // Sends as boss and ends with bob's phone current, which storedOnB and mark rely on. A failed
    // send gives an empty id.
    const auto sendText = [&](const std::string& text) {
        use("A");
        Answered<MyTD_Message> sent;
        MyTandivo::dataManager().messagesManager()->sendMessageText(text, discussion, sent.completion());
        world_.drain();
        EXPECT_FALSE(sent.error);
        use("B");
        return sent.value ? sent.value->details.messageId : "";
    };
    // Reads the current phone's table, so it answers for bob only while his phone is in use.
    const auto storedOnB = [&](const std::string& messageId) {
        return MyTandivo::dbManager().messagesDBManager()->getMessageById(messageId).has_value();
    };

    use("B");
    ASSERT_FALSE(mark(true, postId).error);
    const std::string welcome = sendText("welcome");
    ASSERT_TRUE(storedOnB(welcome));
    ASSERT_FALSE(mark(false, postId).error);
    const std::string meanwhile = sendText("meanwhile");
    const std::string messages = "conversations/" + discussion + "/messages/";
    // The case depends on equal times. If the catch-up asked only for messages later than the
    // newest stored one, "meanwhile" would be skipped for good; it has to include that same
    // millisecond.
    ASSERT_EQ(cloud(messages + meanwhile + "/details/timestamp_creation"),
              cloud(messages + welcome + "/details/timestamp_creation"));
    // Shows that leaving really stopped the delivery, so the message found below was brought by
    // the second mark.
    ASSERT_FALSE(storedOnB(meanwhile)) << "not followed meanwhile";

    ASSERT_FALSE(mark(true, postId).error);
    EXPECT_TRUE(storedOnB(meanwhile));
}

TEST_F(MyTD_Posts_PublishTest, WithoutTheVideoSessionServiceNeitherTheDiscussionNorThePostExists) {
    // Points the group session constant at a place where no service answers; the drain lets the
    // phones receive the new value before the publication uses it.
    setCloud(std::string("constants/") + CREATE_SESSION_GROUP_URL + "/details/value", "http://127.0.0.1:9/none");
    world_.drain();
    const MyTD_Post post = draft(kAdminSection, "No video");
    const PostAnswer refused = createNew(post);
    // The discussion cannot be made without a session, and the post is not published without its
    // discussion, so the whole publication ends in the generic error.
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, 0);
    EXPECT_TRUE(cloud("conversations").is_null());
    EXPECT_TRUE(cloud("posts/" + post.details.postId).is_null());
}

TEST_F(MyTD_Posts_PublishTest, APostNamesOnlyItsOwnDiscussion) {
    const MyTD_Post first = published("First");
    // A conversation of the wrong type, planted directly in the cloud so that the rules have a
    // real node to judge and do not refuse merely because nothing is there.
    setCloud("conversations/private/info", {{"details", {{"conversationId", "private"},
                                                         {"conversation_type", "PRIVATE_GROUP"},
                                                         {"postId", "x"}}}});
    struct Case {
        const char* name;
        std::string conversationId;
        bool allowed;
    };
    // The first id belongs to a real public discussion, but that of the post "First". The path
    // case adds "/info" to the same id, which would point inside that discussion instead of naming
    // it. An empty id names no discussion and is accepted.
    const std::vector<Case> cases = {
        {"another post's discussion", first.details.conversationId, false},
        {"a private group", "private", false},
        {"a path", first.details.conversationId + "/info", false},
        {"none", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MyTD_Post post = draft(kAdminSection, c.name);
        post.details.conversationId = c.conversationId;
        // No error means the write was accepted, so the negation lines up with allowed.
        EXPECT_EQ(!publish(post).error, c.allowed);
    }
}

}  // namespace
}  // namespace tandivo::test
