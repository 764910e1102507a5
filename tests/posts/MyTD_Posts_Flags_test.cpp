// The logged member's marks on a post: the "new" badge over time, rows and stored posts; like and unlike
// (answered counters, stored counters, the cloud row); a mark already set writes nothing; the creator tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posts/posts_cloud_fixture.h"
#include "tests/support/json.h"
#include "users/MyTD_User_Private_Post.h"

namespace tandivo::test {
namespace {

// Ages and clock steps in these tests are in milliseconds: three days is 259'200 * kSecond =
// 259'200'000.
constexpr int64_t kSecond = 1000;

// Posts and private rows are put straight into the phone's tables, so a test chooses exactly what
// the flag methods find there; what those methods write is then read back from the cloud under
// ana_'s node.
class MyTD_Posts_FlagsTest : public PostsCloudTest {
protected:
    void SetUp() override { ana_ = startMember("A", "ana@example.com"); }

    // Goes to the phone's table and not to the cloud. The default creator is "bob", so a post
    // belongs to the logged member when ana_ is passed in.
    void storePost(const std::string& postId, int64_t createdAt, int likes = 0, const std::string& creator = "bob") {
        postTable().insertUpdatePost(postId, {{"details", {{"postId", postId}, {"creatorId", creator},
                                                           {"timestamp_creation", createdAt}}},
                                              {"counters", {{"counter_likes", likes}}}});
    }
    // A row with opened false is not the same as no row: it says the member has a record of the
    // post but has not opened it, and isNew treats the two differently.
    void storeRow(const std::string& postId, bool opened) {
        MyTD_User_Private_Post row;
        row.postId = postId;
        if (opened) row.setOpened();
        logged().saveUserPrivatePost(row);
    }
    // A key that does not exist comes back as JSON null and is returned as the text "null", so a
    // failed comparison shows what was there instead of throwing on the string conversion.
    std::string cloudRow(const std::string& postId, const std::string& key) {
        const nlohmann::json value = cloud("users/" + ana_ + "/private/posts/" + postId + "/" + key);
        return value.is_string() ? value.get<std::string>() : value.dump();
    }

    std::string ana_;
};

TEST_F(MyTD_Posts_FlagsTest, ThePostIsNewForLessThanThreeDaysUnlessOpened) {
    const int64_t now = MyTD_Utils::getCurrentTimestampNumber();
    // The two optionals are independent, so a post without a row and a row without a post can both
    // be described.
    struct Case {
        const char* name;
        std::optional<int64_t> createdAgoMs;  // none: the post is not stored
        std::optional<bool> row;              // none: no row; else whether it is opened
        bool isNew;
    };
    // The limit is 3 * 86'400 = 259'200 seconds and is exclusive: 259'199 is still new, 259'200 is
    // not. A creation time two days ahead gives a negative age and counts as new. Age matters only
    // when an unopened row and a post both exist: at 400'000 seconds, over four days, a post
    // without a row is still new, and so is a row whose post is not stored.
    const std::vector<Case> cases = {
        {"259199sOld", 259'199 * kSecond, false, true},
        {"259200sOld", 259'200 * kSecond, false, false},
        {"twoDaysAhead", -2 * 86'400 * kSecond, false, true},
        {"noRowOld", 400'000 * kSecond, std::nullopt, true},
        {"openedFresh", 10 * kSecond, true, false},
        {"rowNotStored", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name serves as the post id, so cases share the tables without touching one
        // another's post or row.
        if (c.createdAgoMs) storePost(c.name, now - *c.createdAgoMs);
        if (c.row) storeRow(c.name, *c.row);
        EXPECT_EQ(posts().isNew(c.name), c.isNew);
    }
}

TEST_F(MyTD_Posts_FlagsTest, ALikeShowsOneMoreInTheAnswerOnlyAndMarksTheCloudRow) {
    storePost("p", 1000, 4);
    Written written;
    const auto liked = posts().setLike("p", written.completion());
    ASSERT_TRUE(liked);
    // The answer is the stored post with one like added, 4 + 1 = 5, while the stored row keeps 4.
    // Storing the 5 as well would make this phone's count differ from the cloud's.
    EXPECT_EQ(liked->counters.counter_likes, 5);
    EXPECT_EQ(postTable().getPostById("p")->counters.counter_likes, 4);
    world_.drain();
    EXPECT_EQ(written.calls, 1);
    EXPECT_FALSE(written.error);
    EXPECT_EQ(cloudRow("p", "like"), "YES");
    EXPECT_TRUE(posts().isLike("p"));

    const auto unliked = posts().setNotLike("p", nullptr);
    // This is 3 and not 4 because the unlike also starts from the stored 4, not from the 5
    // answered before: the earlier like left no trace in the stored counter.
    EXPECT_EQ(unliked->counters.counter_likes, 3);
    world_.drain();
    EXPECT_EQ(cloudRow("p", "like"), "NO");
    EXPECT_FALSE(posts().isLike("p"));
}

TEST_F(MyTD_Posts_FlagsTest, AnUnlikeNeverShowsFewerThanNoLikes) {
    storePost("zero", 1000, 0);
    const auto unliked = posts().setNotLike("zero", nullptr);
    ASSERT_TRUE(unliked);
    // 0 - 1 is held at 0 in the answer.
    EXPECT_EQ(unliked->counters.counter_likes, 0);

    // Not stored: nothing answered, the mark is still written.
    Written written;
    // The returned optional and the completion are separate results: without a stored post there
    // are no counters to answer with, yet the completion still runs once and without an error.
    EXPECT_FALSE(posts().setNotLike("absent", written.completion()));
    world_.drain();
    EXPECT_EQ(written.calls, 1);
    EXPECT_EQ(cloudRow("absent", "like"), "NO");
}

TEST_F(MyTD_Posts_FlagsTest, SeenTwiceWritesOnce) {
    storePost("p", 1000);
    // Both marks are set on the same post and so share one row. The second round starts with the
    // preview mark already set, which must not keep the other mark from being written.
    for (const bool preview : {true, false}) {
        SCOPED_TRACE(preview);
        const std::string key = preview ? "preview_visualized" : "visualized";
        // Draining inside the lambda means the write and its completion are done before the caller
        // looks at either.
        const auto mark = [&](Written& written) {
            if (preview) posts().setPreviewisualized("p", written.completion());
            else posts().setVisualized("p", written.completion());
            world_.drain();
        };
        Written first;
        mark(first);
        EXPECT_FALSE(first.error);
        EXPECT_EQ(cloudRow("p", key), "YES");
        // The row's update time is what reveals a write, since the mark itself would read "YES"
        // after one write or two.
        const nlohmann::json stamped = cloud("users/" + ana_ + "/private/posts/p/timestamp_update");

        // The clock has to move here: a second write within the same millisecond would leave an
        // equal stamp and go unnoticed.
        world_.advance(5 * kSecond);
        Written second;
        mark(second);
        // Skipping the write does not skip the completion, so a caller waiting for it is still
        // answered, with no error.
        EXPECT_EQ(second.calls, 1);
        EXPECT_FALSE(second.error);
        EXPECT_EQ(cloud("users/" + ana_ + "/private/posts/p/timestamp_update"), stamped) << "no second write";
    }
    EXPECT_TRUE(posts().isVisualized("p"));
    EXPECT_TRUE(posts().isPreviewVisualized("p"));
    EXPECT_FALSE(posts().isNew("p"));
}

TEST_F(MyTD_Posts_FlagsTest, TheCreatorTestsFollowTheLoggedMember) {
    storePost("mine", 1000, 0, ana_);
    storePost("theirs", 1000, 0, "bob");
    EXPECT_TRUE(posts().isCreatorByPostId("mine"));
    EXPECT_FALSE(posts().isCreatorByPostId("theirs"));
    // A post that is not stored has no creator to compare, so the answer is false and not an
    // error.
    EXPECT_FALSE(posts().isCreatorByPostId("absent"));
    MyTD_Post unsaved;
    EXPECT_FALSE(posts().isCreatorByPost(unsaved)) << "an empty creator is nobody's";
    // Being the creator does not make a post a favourite; that depends on the member's private
    // row, which is missing here.
    EXPECT_FALSE(posts().isFavorite("mine"));
    EXPECT_FALSE(posts().isVisualized("absent"));
    EXPECT_FALSE(posts().isPreviewVisualized("absent"));
}

}  // namespace
}  // namespace tandivo::test
