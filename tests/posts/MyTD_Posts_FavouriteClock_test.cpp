// Posts and their discussions while a phone's clock stands off the cloud's, as each case of the shared table
// moves it. A discussion followed through its favourite mark starts at the cloud's time of joining, so the
// author's message a second later reaches the follower live, whose clock is moved or the author's.
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "conversations/MyTD_Messages_DBManager.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/moved_clock.h"

namespace tandivo::test {
namespace {

enum class Moved { Author, Follower };

using Param = std::tuple<MovedClock, Moved>;

class MyTD_Posts_FavouriteClockTest : public PostsCloudTest, public testing::WithParamInterface<Param> {
protected:
    const MovedClock& clock() const { return std::get<0>(GetParam()); }
    std::string movedPhone() const { return std::get<1>(GetParam()) == Moved::Author ? "A" : "B"; }

    void SetUp() override {
        publishVideoSessions();
        for (const auto& [name, email] : {std::pair{"B", "bob@example.com"}, std::pair{"A", "boss@example.com"}}) {
            use(name);
            if (movedPhone() == name) clock().beforeStart(phone());
            startMember(name, email);
            if (movedPhone() == name) clock().whileRunning(phone());
        }
    }
};

TEST_P(MyTD_Posts_FavouriteClockTest, TheAuthorsMessageReachesTheFollowerLive) {
    use("A");
    PostAnswer created;
    posts().createNewPost(draft(kAdminSection, "Board meeting"), created.completion());
    world_.drain();
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string postId = created.value->details.postId;
    const std::string discussion = created.value->details.conversationId;

    use("B");
    Written marked;
    posts().setFavorite(postId, marked.completion());
    world_.drain();
    ASSERT_FALSE(marked.error) << marked.error->text();

    world_.advance(1000);
    use("A");
    const std::string welcome = sendInDiscussion(discussion, "welcome");
    ASSERT_FALSE(welcome.empty());
    use("B");
    EXPECT_TRUE(MyTandivo::dbManager().messagesDBManager()->getMessageById(welcome))
        << "the message reaches the follower without a page back";
}

// The author's own post is stored with the cloud's time, not the phone's estimate of it: the feed, started
// again from the newest stored post, still brings another member's post created a second later.
class MyTD_Posts_FeedClockTest : public PostsCloudTest, public testing::WithParamInterface<MovedClock> {
protected:
    void SetUp() override {
        publishVideoSessions();
        use("A");
        GetParam().beforeStart(phone());
        startMember("A", "boss@example.com");
        GetParam().whileRunning(phone());
    }
};

TEST_P(MyTD_Posts_FeedClockTest, AnotherMembersPostReachesTheAuthorsFeedAfterARestart) {
    PostAnswer created;
    posts().createNewPost(draft(kAdminSection, "Board meeting"), created.completion());
    world_.drain();
    ASSERT_FALSE(created.error) << created.error->text();
    const std::string own = created.value->details.postId;
    ASSERT_TRUE(postTable().getPostById(own)) << "the feed brings the author's own post";

    restartPhone("A", [](platform::Device& device) { device.setClockSkew(GetParam().skewMs); });
    world_.advance(1000);
    // Created on another member's phone, stamped by the cloud, while the restarted feed listens.
    worldPost("theirs", "someone-else", world_.world().nowMs());
    EXPECT_EQ(storedTitle("theirs"), std::optional<std::string>("t"));
    EXPECT_EQ(postTable().getPostById(own)->details.timestamp_creation,
              cloud("posts/" + own + "/details/timestamp_creation"))
        << "the author's copy carries the cloud's time";
}

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_Posts_FeedClockTest, testing::ValuesIn(movedClocks()),
                         movedClockName<testing::TestParamInfo<MovedClock>>);

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_Posts_FavouriteClockTest,
                         testing::Combine(testing::ValuesIn(movedClocks()), testing::Values(Moved::Author, Moved::Follower)),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Moved::Author ? "Author" : "Follower");
                         });

}  // namespace
}  // namespace tandivo::test
