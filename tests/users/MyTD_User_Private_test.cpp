// The private rows and their collections: copy, insert-or-update, ordering by recent activity, keys of a
// dictionary, the post flags and the "new post" badge.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_Utils.h"
#include "tests/core/data_layer_fixture.h"
#include "users/MyTD_User_Private.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// Makes a row with the id, type and read time that the tests below copy, update and sort by; the
// other fields keep their defaults.
MyTD_User_Private_Conversation conversationRow(const std::string& id, int64_t readAt,
                                               const std::string& type = "") {
    MyTD_User_Private_Conversation row;
    row.conversationId = id;
    row.conversation_type = type;
    row.last_message_read_timestamp = readAt;
    return row;
}

// Lists the ids in the order of the elements, so one comparison checks order, missing rows and
// duplicates together.
std::vector<std::string> idsOf(const MyTD_User_Private_Conversations& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows.elements) ids.push_back(row.conversationId);
    return ids;
}

TEST(MyTD_User_Private_Rows, ConversationCopyLeavesTheTypeAndTakesTheRest) {
    MyTD_User_Private_Conversation source;
    // The four times differ from one another, so a copy that mixes up two of them is caught.
    source.setFromDictionary({{"conversationId", "c1"}, {"conversation_type", "PUBLIC_GROUP"}, {"status", "OPEN"},
                              {"status_notifications", "ENABLED"}, {"timestamp_invited", 1}, {"timestamp_joined", 2},
                              {"timestamp_update", 3}, {"last_message_readId", "m4"},
                              {"last_message_read_timestamp", 4}});
    MyTD_User_Private_Conversation target;
    target.copy(source);
    EXPECT_EQ(target.conversation_type, "") << "the type is read from the stored conversation, never copied";
    // Comparing the whole row with the type blanked checks the remaining fields at once and allows
    // no other difference.
    MyTD_User_Private_Conversation expected = source;
    expected.conversation_type = "";
    EXPECT_EQ(target, expected);
}

TEST(MyTD_User_Private_Rows, InsertUpdateAppendsNewIdsAndUpdatesKnownOnesInPlace) {
    MyTD_User_Private_Conversations rows;
    rows.insertUpdateConversation(conversationRow("c1", 5, "1_V_1"));
    rows.insertUpdateConversation(conversationRow("c2", 6));
    // c1 is known already: its read time goes from 5 to 50 and it keeps its place before c2. The
    // type stays "1_V_1", since an update goes by the same rule as copy().
    MyTD_User_Private_Conversation& updated = rows.insertUpdateConversation(conversationRow("c1", 50, "PUBLIC_GROUP"));
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"c1", "c2"}));
    // The method hands back the stored element and not a copy, so changes made through the
    // reference land in the collection.
    EXPECT_EQ(&updated, &rows.elements[0]);
    EXPECT_EQ(updated.last_message_read_timestamp, 50);
    EXPECT_EQ(updated.conversation_type, "1_V_1");
    ASSERT_NE(rows.getConversationById("c2"), nullptr);
    EXPECT_EQ(rows.getConversationById("C2"), nullptr) << "ids compare exactly";

    MyTD_User_Private_Posts posts;
    MyTD_User_Private_Post post;
    post.postId = "p1";
    posts.insertUpdatePost(post);
    post.setLike();
    // Inserted a second time under the same id, now with the like: one row must remain and it must
    // carry the flag.
    posts.insertUpdatePost(post);
    ASSERT_EQ(posts.elements.size(), 1u);
    EXPECT_TRUE(posts.getPostById("p1")->isLike()) << "a post row's copy takes every field";
}

TEST(MyTD_User_Private_Rows, OrderByRecentActivityPutsTheLatestReadFirst) {
    MyTD_User_Private_Conversations rows;
    // Two rows share the time 5 to show that a tie keeps the order of insertion, and a row never
    // read, with 0, goes last.
    for (const auto& [id, readAt] : std::vector<std::pair<std::string, int64_t>>{
             {"five", 5}, {"never", 0}, {"nine", 9}, {"also-five", 5}}) {
        rows.insertUpdateConversation(conversationRow(id, readAt));
    }
    rows.orderByRecentActivity();
    EXPECT_EQ(idsOf(rows), (std::vector<std::string>{"nine", "five", "also-five", "never"}));
}

TEST(MyTD_User_Private_Rows, RowsAreKeyedByTheirOwnIdInADictionary) {
    MyTD_User_Private_Conversations rows;
    // The id inside a row counts and not the key it arrived under, so "key-1" gives way to
    // "inner-1" and writing the rows out again uses the inner id. An entry that is no object, like
    // "key-2", is skipped.
    rows.setFromDictionary({{"key-1", {{"conversationId", "inner-1"}, {"status", "OPEN"}}}, {"key-2", "not a row"}});
    EXPECT_EQ(idsOf(rows), std::vector<std::string>{"inner-1"});
    EXPECT_EQ(rows.getDictionary(DATA_FOR_DATABASE).begin().key(), "inner-1");

    MyTD_User_Private_Posts posts;
    // Text that cannot be parsed leaves the collection empty and throws nothing.
    posts.setFromJson("not json");
    EXPECT_TRUE(posts.elements.empty());
}

TEST(MyTD_User_Private_Rows, PostFlags) {
    MyTD_User_Private_Post post;
    EXPECT_FALSE(post.isLike());
    EXPECT_FALSE(post.isOpened());
    EXPECT_FALSE(post.isPreviewOpened());
    EXPECT_FALSE(post.isFavorite());
    EXPECT_EQ(post.status, "");
    post.setLike();
    post.setOpened();
    post.setPreviewOpened();
    post.setStatusFavorite();
    EXPECT_TRUE(post.isLike() && post.isOpened() && post.isPreviewOpened() && post.isFavorite());
    // Like is a field of its own while the favourite lives in status, so each has to be taken back
    // separately.
    post.setUnlike();
    post.setStatusNone();
    EXPECT_FALSE(post.isLike());
    EXPECT_FALSE(post.isFavorite());
    EXPECT_EQ(post.status, "NONE");
    post.like = "yes";
    EXPECT_FALSE(post.isLike()) << "flags compare exactly";
}

// Three days are 3 × 86,400 = 259,200 seconds. A post exactly that old is no longer new, one a
// thousandth of a second younger still is, and a creation time in the future is measured by the
// same distance: 2 days ahead is new, 4 days is not.
TEST(MyTD_User_Private_Rows, NewPostWindowIsStrictlyUnderThreeDaysEitherWay) {
    constexpr int64_t kSecond = 1000;
    constexpr int64_t kWholeSecond = 1'700'000'000'000;
    constexpr int64_t kNow = kWholeSecond + 500;  // half a second past a whole second
    struct Case {
        const char* what;
        // None stands for a post the Device does not store; with no age to measure it counts as
        // new.
        std::optional<int64_t> creation;
        bool isNew;
        // The first two cases bring their own present time to sit right at the edge of the window;
        // the others share kNow.
        int64_t now = kNow;
    };
    const Case cases[] = {
        {"exactly 259,200 s old", kWholeSecond - 259'200 * kSecond, false, kWholeSecond},
        {"259,199.999 s old", kWholeSecond - 259'199 * kSecond, true, kWholeSecond + 999},
        {"not stored on the device", std::nullopt, true},
        {"created a minute ago", kNow - 60 * kSecond, true},
        {"created 259,199 s ago", kNow - 259'199 * kSecond, true},
        {"created 259,200 s ago", kNow - 259'200 * kSecond, false},
        {"created 259,199.9 s ago: the creation counts in whole seconds", kNow - 259'199 * kSecond - 400, true},
        {"created a week ago", kNow - 7 * 86'400 * kSecond, false},
        {"created in 2 days", kNow + 2 * 86'400 * kSecond, true},
        {"created in 4 days", kNow + 4 * 86'400 * kSecond, false},
    };
    // isNewAt() takes the present time as an argument, which lets the edges be checked to the
    // millisecond without the real clock.
    for (const Case& c : cases) EXPECT_EQ(MyTD_User_Private_Post::isNewAt(c.creation, c.now), c.isNew) << c.what;
}

// The badge through the posts manager: an opened post is never new, one the device does not store is.
using MyTD_User_Private_Post_NewBadge = DataLayerTest;

TEST_F(MyTD_User_Private_Post_NewBadge, OpenedPostsAreNotNewAndUnstoredUnopenedOnesAre) {
    MyTD_User_Private_Post post;
    post.postId = "p-not-stored";
    // The post is not on the Device, so no creation time is found and the answer is new.
    EXPECT_TRUE(post.isNew());
    post.setPreviewOpened();
    EXPECT_TRUE(post.isNew()) << "a preview does not open the post";
    post.setOpened();
    // Once the post is opened the flag decides alone, even though its creation time is still
    // unknown.
    EXPECT_FALSE(post.isNew());
    world_.drain();  // the look-up's own answer comes later and changes nothing
}

}  // namespace
}  // namespace tandivo::test
