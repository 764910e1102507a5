// A post's public discussion followed through its favourite mark while one phone's clock stands off the
// cloud's, as each case of the shared table moves it (the author's or the follower's): the follow starts at
// the cloud's time of joining, so the author's message a second later reaches the follower live.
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

INSTANTIATE_TEST_SUITE_P(Clocks, MyTD_Posts_FavouriteClockTest,
                         testing::Combine(testing::ValuesIn(movedClocks()), testing::Values(Moved::Author, Moved::Follower)),
                         [](const testing::TestParamInfo<Param>& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Moved::Author ? "Author" : "Follower");
                         });

}  // namespace
}  // namespace tandivo::test
