// The feed: a post one member writes reaching another member's phone through the log-in start's listener,
// where it starts (the newest stored creation time, or every post on a first log-in), one listener
// however often it is started, none after log-out, one announcement per post, and delivered posts that
// name another id than their key.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

class MyTD_Posts_FeedTest : public PostsCloudTest {};

TEST_F(MyTD_Posts_FeedTest, APostWrittenOnOnePhoneReachesTheOtherThroughTheFeed) {
    const std::string bob = startMember("B", "bob@example.com");
    worldPost("older", bob, 1000);
    const std::string ana = startMember("A", "ana@example.com");
    takePostEvents("A");
    takePostEvents("B");

    MyTD_Post post = draft(kNormalSection, "Congress in Turin");
    const std::string postId = post.details.postId;
    ASSERT_FALSE(postId.empty());
    const PostAnswer written = publish(post);
    ASSERT_FALSE(written.error) << written.error->text();
    EXPECT_EQ(written.value->details.postId, postId);

    use("B");
    const auto stored = postTable().getPostById(postId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->main.title, "Congress in Turin");
    EXPECT_EQ(stored->details.creatorId, ana);
    // The server's times, not the writing phone's.
    const nlohmann::json created = cloud("posts/" + postId + "/details/timestamp_creation");
    ASSERT_TRUE(created.is_number_integer()) << created;
    EXPECT_EQ(stored->details.timestamp_creation, created.get<int64_t>());
    EXPECT_EQ(stored->main.timestamp_update, cloud("posts/" + postId + "/main/timestamp_update").get<int64_t>());
    EXPECT_EQ(takePostEvents("B"), Ids{"MyTD_EVENT_POST_ADDED " + postId});
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{postId, "older"}));
    EXPECT_EQ(ids(posts().getPostsOfSection(kNormalSection)), (Ids{postId, "older"}));
    EXPECT_EQ(ids(posts().getAllMyPosts()), Ids{"older"});

    use("A");
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_ADDED " + postId});
    EXPECT_EQ(ids(posts().getAllMyPosts()), Ids{postId});
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{postId, "older"}));

    // A dropped and regained link brings nothing twice.
    setOnline(false);
    setOnline(true);
    EXPECT_EQ(takePostEvents("A"), Ids{});
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{postId, "older"}));
}

TEST_F(MyTD_Posts_FeedTest, TheFeedStartsAtTheNewestStoredCreationTime) {
    const std::string bob = startMember("B", "bob@example.com");
    worldPost("p3000", bob, 3000, "changed in the cloud");
    startPhone("A", "ana@example.com");
    for (const auto& [postId, createdAt] : {std::pair{"p1000", 1000}, {"p2000", 2000}, {"p3000", 3000}}) {
        postTable().insertUpdatePost(postId, {{"details", {{"postId", postId}, {"creatorId", bob},
                                                           {"timestamp_creation", createdAt}}},
                                              {"main", {{"title", "stored"}}}});
    }
    runLoginStart();
    EXPECT_EQ(takePostEvents("A"), Ids{}) << "the stored post of the newest millisecond is not announced again";
    EXPECT_EQ(storedTitle("p3000"), "stored") << "nor stored again";

    worldPost("at3001", bob, 3001);
    worldPost("at3000", bob, 3000);
    worldPost("at2999", bob, 2999);
    EXPECT_EQ(takePostEvents("A"), (Ids{"MyTD_EVENT_POST_ADDED at3001", "MyTD_EVENT_POST_ADDED at3000"}));
    EXPECT_TRUE(storedTitle("at3001"));
    EXPECT_TRUE(storedTitle("at3000")) << "created in the newest stored millisecond";
    EXPECT_FALSE(storedTitle("at2999"));

    // Bob's phone logged in with nothing stored: it received all of them.
    use("B");
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{"at3001", "at3000", "p3000", "at2999"}));
}

// Posts the server stamps in one millisecond: ana's phone stores bob's first; bob publishes the second in
// that same millisecond while she is logged out; her next log-in brings it, and the first one, which comes
// again with it, is neither stored nor announced a second time.
TEST_F(MyTD_Posts_FeedTest, APostOfTheNewestStoredMillisecondPublishedWhileAwayArrives) {
    startMember("B", "bob@example.com");
    startMember("A", "ana@example.com");
    use("B");
    MyTD_Post first = draft(kNormalSection, "First");
    ASSERT_FALSE(publish(first).error);
    const std::string firstId = first.details.postId;
    use("A");
    ASSERT_EQ(storedTitle(firstId), "First");
    takePostEvents("A");
    logOut();

    use("B");
    MyTD_Post second = draft(kNormalSection, "Second");
    ASSERT_FALSE(publish(second).error);
    setCloud("posts/" + firstId + "/main/title", "changed while away");
    const nlohmann::json firstAt = cloud("posts/" + firstId + "/details/timestamp_creation");
    ASSERT_TRUE(firstAt.is_number_integer());
    ASSERT_EQ(cloud("posts/" + second.details.postId + "/details/timestamp_creation"), firstAt)
        << "one server millisecond";

    use("A");
    logInAgain("ana@example.com");
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_ADDED " + second.details.postId});
    EXPECT_EQ(storedTitle(second.details.postId), "Second");
    EXPECT_EQ(storedTitle(firstId), "First");
}

TEST_F(MyTD_Posts_FeedTest, AFirstLoginReceivesEveryPostAndOneFeedListensUntilLogout) {
    const std::string bob = startMember("B", "bob@example.com");
    worldPost("first", bob, 1);
    worldPost("second", bob, 5000);
    startMember("A", "ana@example.com");
    Ids announced = takePostEvents("A");
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (Ids{"MyTD_EVENT_POST_ADDED first", "MyTD_EVENT_POST_ADDED second"}));
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{"second", "first"}));

    // Started again (a second log-in start, the manager itself): still the one feed.
    posts().initializePosts();
    runLoginStart();
    world_.drain();
    EXPECT_EQ(listeners(), listenersOf({}));
    worldPost("third", bob, 6000);
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_ADDED third"});

    // Per-post listeners too, then log-out detaches all of them.
    posts().synchPost("second");
    world_.drain();
    EXPECT_EQ(listeners(), listenersOf({"second"}));
    takePostEvents("A");
    logOut();
    EXPECT_TRUE(postsCloud().handlers().empty());
    worldPost("fourth", bob, 7000);
    setCloud("posts/second/main/title", "changed while away");
    world_.drain();
    EXPECT_EQ(takePostEvents("A"), Ids{});
}

TEST_F(MyTD_Posts_FeedTest, APostDeliveredAgainMergesIntoItsRowWithoutASecondAnnouncement) {
    const std::string bob = startMember("B", "bob@example.com");
    startMember("A", "ana@example.com");
    worldPost("p", bob, 5000, "first");
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_ADDED p"});

    // Out of the feed's window and back in, changed meanwhile: the feed brings it again.
    setCloud("posts/p/details/timestamp_creation", 0);
    world_.drain();
    setCloud("posts/p", {{"details", {{"postId", "p"}, {"creatorId", bob}, {"timestamp_creation", 5000}}},
                         {"main", {{"title", "again"}}}});
    world_.drain();
    EXPECT_EQ(storedTitle("p"), "again");
    EXPECT_EQ(takePostEvents("A"), Ids{});
    EXPECT_EQ(ids(posts().getAllPosts()), Ids{"p"});
}

TEST_F(MyTD_Posts_FeedTest, ADeliveredPostThatNamesAnotherIdIsSkipped) {
    const std::string bob = startMember("B", "bob@example.com");
    startMember("A", "ana@example.com");
    takePostEvents("A");
    log_.clear();
    // Its details claim the key of another post: stored, it would overwrite that post's row.
    setCloud("posts/intruder", {{"details", {{"postId", "victim"}, {"creatorId", bob}, {"timestamp_creation", 9000}}},
                                {"main", {{"title", "forged"}}}});
    worldPost("victim", bob, 8000, "genuine");
    world_.drain();
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_ADDED victim"});
    EXPECT_EQ(storedTitle("victim"), "genuine");
    EXPECT_FALSE(storedTitle("intruder"));
    EXPECT_TRUE(log_.contains("skipped post intruder")) << "logged";

    // A post whose details carry no id is the post of its key.
    setCloud("posts/bare", {{"details", {{"creatorId", bob}, {"timestamp_creation", 9500}}}, {"main", {{"title", "bare"}}}});
    world_.drain();
    EXPECT_EQ(storedTitle("bare"), "bare");
}

}  // namespace
}  // namespace tandivo::test
