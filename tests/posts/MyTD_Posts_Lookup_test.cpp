// One post looked up (stored, in the cloud only, missing, refused, an id that is no key), its three listeners
// attached once however often they are asked for, and what they bring: details, main and counter changes
// with their events, counters of a post not stored, a counter dropping to 0.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "tests/posts/posts_cloud_fixture.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

// Ana's phone is the one under test. Bob is there to be the author of posts that her feed does not
// bring, so that a lookup has to fetch them.
class MyTD_Posts_LookupTest : public PostsCloudTest {
protected:
    // Ana is started last so that her phone is the current one when the tests run.
    void SetUp() override {
        bob_ = startMember("B", "bob@example.com");
        startMember("A", "ana@example.com");
        // Ana's phone stores nothing of the posts below: its feed starts after Bob's post at 9000.
        postTable().insertUpdatePost("seen", {{"details", {{"postId", "seen"}, {"creatorId", bob_},
                                                           {"timestamp_creation", 9000}}}});
        // The handlers attached by the first start must go before the log-in start runs again,
        // since the feed takes its starting point when it is attached. With "seen" stored at 9000,
        // posts the tests create at 50 or 100 fall before it.
        MyTandivo::networkManager().removeAllHandlers();
        runLoginStart();
        // Drops the events and log lines produced by the set-up, so the tests count only what they
        // cause themselves.
        takePostEvents("A");
        log_.clear();
    }

    // Counts answered reads of counters in the log, which makes a repeated read visible even when
    // it stores the same values.
    size_t countersReads() const { return logLines("MyTD_Posts_NetworkManager:synchPostCounters:read:response"); }

    std::string bob_;
};

TEST_F(MyTD_Posts_LookupTest, AStoredPostAnswersBeforeTheCallReturns) {
    PostAnswer answer;
    std::optional<MyTD_Post> result;
    // during tells a completion run inside the call from one run later. For a stored post the
    // value comes both ways, as the return value and through the completion, and the drain below
    // shows that no second answer follows.
    answer.during([&] { result = posts().getPost("seen", answer.completion()); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->details.postId, "seen");
    EXPECT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.inCall);
    EXPECT_EQ(answer.value, result);
    world_.drain();
    EXPECT_EQ(answer.calls, 1);
    // The stored answer does not replace the listeners: they are attached all the same, so later
    // changes in the cloud still arrive.
    EXPECT_EQ(listeners(), listenersOf({"seen"}));
}

TEST_F(MyTD_Posts_LookupTest, APostOnlyInTheCloudIsReadStoredAndAnsweredWithItsAuthorStored) {
    worldPost("cloudOnly", bob_, 100, "from the cloud", 4);
    // Guards the test: if the feed had already stored the post, the lookup would answer from the
    // table and the cloud read would not be exercised.
    ASSERT_FALSE(storedTitle("cloudOnly")) << "older than the feed's start";
    ASSERT_FALSE(publicTable().getUserPublicById(bob_));

    PostAnswer answer;
    std::optional<MyTD_Post> result;
    answer.during([&] { result = posts().getPost("cloudOnly", answer.completion()); });
    // An empty return with no completion yet means the answer is on its way, not that the post is
    // missing; only the completion can tell.
    EXPECT_FALSE(result);
    EXPECT_EQ(answer.calls, 0);
    world_.drain();
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.error);
    // This answer arrives on the background queue, unlike that of a stored post, which comes
    // inside the call.
    EXPECT_EQ(answer.queue, background());
    ASSERT_TRUE(answer.value);
    EXPECT_EQ(answer.value->main.title, "from the cloud");
    EXPECT_EQ(storedTitle("cloudOnly"), "from the cloud");
    EXPECT_EQ(postTable().getPostById("cloudOnly")->counters.counter_likes, 4);
    EXPECT_TRUE(publicTable().getUserPublicById(bob_)) << "the author's public record is stored";
    EXPECT_EQ(listeners(), listenersOf({"cloudOnly"}));
}

TEST_F(MyTD_Posts_LookupTest, AMissingPostGetsTheGenericErrorAndListenersThatBringItOnceMade) {
    PostAnswer answer;
    EXPECT_FALSE(posts().getPost("notYet", answer.completion()));
    world_.drain();
    ASSERT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.value);
    ASSERT_TRUE(answer.error);
    // An empty domain with code 0 is how a post that does not exist is told from a read the
    // database refused, whose domain is not empty.
    EXPECT_EQ(answer.error->domain, "");
    EXPECT_EQ(answer.error->code, 0);
    // Finding nothing still leaves the listeners in place, and that is why the post made below
    // reaches this phone although its time, 50, lies before the feed's start.
    EXPECT_EQ(listeners(), listenersOf({"notYet"}));
    EXPECT_EQ(countersReads(), 1u);

    takePostEvents("A");
    worldPost("notYet", bob_, 50, "made later", 2);
    EXPECT_EQ(storedTitle("notYet"), "made later");
    Ids announced = takePostEvents("A");
    // Sorted because details and main come through separate listeners, and the test does not
    // depend on which one reports first.
    std::sort(announced.begin(), announced.end());
    // Its counters are new children, not changes: they are stored when one of them changes.
    EXPECT_EQ(announced, (Ids{"MyTD_EVENT_POST_UPDATED_DETAILS notYet", "MyTD_EVENT_POST_UPDATED_MAIN notYet"}));
}

TEST_F(MyTD_Posts_LookupTest, ARefusedReadAnswersTheDatabasesErrorOnceAndAttachesNothing) {
    worldPost("cloudOnly", bob_, 100);
    // Signed out of the cloud without the application's log-out: every read of posts is refused.
    EXPECT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    world_.drain();
    // Taken after the drain, so whatever the sign-out itself did to the listeners is already
    // included and any difference would come from the lookup.
    const auto before = listeners();
    PostAnswer answer;
    EXPECT_FALSE(posts().getPost("cloudOnly", answer.completion()));
    world_.drain();
    ASSERT_EQ(answer.calls, 1);
    ASSERT_TRUE(answer.error);
    EXPECT_NE(answer.error->domain, "");
    EXPECT_EQ(listeners(), before);
}

TEST_F(MyTD_Posts_LookupTest, AnIdThatIsNoKeyGetsTheGenericErrorAndNothingIsRead) {
    // An empty id, or one holding / . [ ] # or $, cannot name a single child in the database. A
    // path such as "a/b" would otherwise reach a different node than the one meant.
    for (const std::string postId : {"", "a/b", "x.y", "p[1]", "#", "$"}) {
        SCOPED_TRACE(postId);
        PostAnswer answer;
        answer.during([&] { EXPECT_FALSE(posts().getPost(postId, answer.completion())); });
        // The error is delivered after the call returns, so a caller sees the same order of events
        // as with a post that has to be read.
        EXPECT_EQ(answer.calls, 0) << "answered later, as a read would be";
        world_.drain();
        ASSERT_EQ(answer.calls, 1);
        ASSERT_TRUE(answer.error);
        EXPECT_EQ(answer.error->domain, "");
        EXPECT_EQ(answer.error->code, 0);
        EXPECT_EQ(listeners(), listenersOf({}));
    }
}

TEST_F(MyTD_Posts_LookupTest, TenSynchsAttachThreeListenersAndReadTheCountersOnce) {
    worldPost("p", bob_, 100, "t", 3);
    // The ten calls run without a drain between them, so the later ones come while the first read
    // is still unanswered. Waiting for that answer before remembering the post would attach
    // listeners several times.
    for (int i = 0; i < 10; ++i) posts().synchPost("p");
    world_.drain();
    EXPECT_EQ(listeners(), listenersOf({"p"}));
    EXPECT_EQ(countersReads(), 1u);
    EXPECT_EQ(postTable().getPostById("p")->counters.counter_likes, 3);
}

TEST_F(MyTD_Posts_LookupTest, ListenedPostsFollowTheCloudWithOneEventPerChange) {
    worldPost("p", bob_, 100, "old", 4);
    posts().synchPost("p");
    world_.drain();
    // Clears the events caused by creating and attaching, so each check below sees just the change
    // made right before it.
    takePostEvents("A");

    setCloud("posts/p/main/title", "new");
    world_.drain();
    EXPECT_EQ(storedTitle("p"), "new");
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_UPDATED_MAIN p"});

    // A change of availability does not remove the post: it stays in the table, no longer
    // available, and is reported as a details change.
    setCloud("posts/p/details/availability_status", "DISABLED");
    world_.drain();
    EXPECT_FALSE(postTable().getPostById("p")->details.isStatusAvailable());
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_UPDATED_DETAILS p"});

    // The count goes 4 to 7 to 0. The 0 must be stored like any other number; taken for a missing
    // value, it would leave 7 in the table.
    for (const int likes : {7, 0}) {
        SCOPED_TRACE(likes);
        setCloud("posts/p/counters/counter_likes", likes);
        world_.drain();
        EXPECT_EQ(postTable().getPostById("p")->counters.counter_likes, likes);
        EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_UPDATED_COUNTERS p"});
    }
}

TEST_F(MyTD_Posts_LookupTest, ACounterOfAPostNotStoredStartsFromResetCounters) {
    posts().synchPost("ghost");
    world_.drain();
    // Counters made after the first read found nothing: added children are no changes.
    setCloud("posts/ghost/counters", {{"counter_likes", 1}, {"counter_visualizations", 9}});
    world_.drain();
    // Had the added counters been stored, a row with no details from the cloud would exist already
    // at this point.
    EXPECT_FALSE(postTable().getPostById("ghost"));

    // This is a change to an existing child, so it does create the row, with the post id and this
    // one counter. The cloud holds 9 visualizations, but the row shows 0 until that counter
    // changes too.
    setCloud("posts/ghost/counters/counter_likes", 5);
    world_.drain();
    const auto stored = postTable().getPostById("ghost");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.postId, "ghost");
    EXPECT_EQ(stored->counters.counter_likes, 5);
    EXPECT_EQ(stored->counters.counter_visualizations, 0) << "not a value from anywhere else";
    EXPECT_EQ(takePostEvents("A"), Ids{"MyTD_EVENT_POST_UPDATED_COUNTERS ghost"});
}

}  // namespace
}  // namespace tandivo::test
