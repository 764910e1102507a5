// The private user tables: the private record's row, the conversation and post rows with their upserts,
// the maximum update times and the initialization rows.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/DB_Users_Private.h"
#include "core/DB_Users_Private_Conversations.h"
#include "core/DB_Users_Private_Posts.h"
#include "tests/support/json.h"
#include "tests/users/users_tables_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

// The rows' ids, sorted: the store answers rows in no defined order.
template <class Rows, class Row>
std::vector<std::string> sortedIds(const Rows& rows, std::string Row::*id) {
    // The pointer to member picks the id field, so one template serves conversations and posts.
    // Sorting makes the result comparable with a fixed list, and duplicates are kept, so a doubled
    // row would show.
    std::vector<std::string> ids;
    for (const auto& row : rows.elements) ids.push_back(row.*id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> conversationIds(const MyTD_User_Private_Conversations& rows) {
    return sortedIds(rows, &MyTD_User_Private_Conversation::conversationId);
}

std::vector<std::string> postIds(const MyTD_User_Private_Posts& rows) {
    return sortedIds(rows, &MyTD_User_Private_Post::postId);
}

using PrivateUsersTables = UsersTablesTest;

// Absence takes three forms: a lookup of one record answers an empty optional, a list answers an
// empty collection, and a maximum time answers 0. A caller cannot tell from 0 whether there are no
// rows or only rows without a time.
TEST_F(PrivateUsersTables, AUserWithoutRowsHasNothing) {
    EXPECT_FALSE(privateTable().getUserPrivateById("ana"));
    EXPECT_TRUE(privateTable().getUserPrivateConversationsById("ana").elements.empty());
    EXPECT_TRUE(privateTable().getUserPrivatePostsById("ana").elements.empty());
    EXPECT_FALSE(privateTable().getUserPrivateConversationById("ana", "c1"));
    EXPECT_FALSE(privateTable().getUserPrivatePostById("ana", "p1"));
    EXPECT_EQ(privateTable().getUserPrivateConversationMaxTimestamp("ana"), 0);
    EXPECT_EQ(privateTable().getUserPrivatePostMaxTimestamp("ana"), 0);
}

TEST_F(PrivateUsersTables, DetailsAndCountersMergedWithoutRowStartFromAResetRecord) {
    // No row exists for the user yet, so this merge has to create one and fill the part it was not
    // given.
    const auto afterCounters =
        privateTable().insertUpdateUserPrivateCounters("ana", {{"counter_private_messages_sent", 4}});
    EXPECT_EQ(afterCounters.counters.counter_private_messages_sent, 4);
    const auto row = privateTable().getDBUser("ana");
    ASSERT_TRUE(row);
    // The raw column is read to see what was really written. A missing value becomes the text
    // "null", which parses to JSON null and fails the comparison instead of making the parser
    // throw.
    EXPECT_EQ(json::parse(row->text(DB_Users_Private::json_details).value_or("null")),
              MyTD_User_Private_Details{}.getDictionary(DATA_FOR_DATABASE));

    // The two users cover both orders: one gets counters and then details, the other gets details
    // only. In either case the part not written must hold a complete reset record.
    privateTable().insertUpdateUserPrivateDetails("ana", {{"language", "ITALIAN"}});
    privateTable().insertUpdateUserPrivateDetails("bob", {{"language", "GERMAN"}});
    const auto stored = privateTable().getUserPrivateById("ana");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.language, "ITALIAN");
    EXPECT_EQ(stored->counters.counter_private_messages_sent, 4) << "the details write keeps the counters";

    const auto bob = privateTable().getDBUser("bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(json::parse(bob->text(DB_Users_Private::json_counters).value_or("null")),
              MyTD_User_Private_Counters{}.getDictionary(DATA_FOR_DATABASE));
    // Three merges give two rows, because the second one for "ana" reuses her row.
    EXPECT_EQ(allRows(DB_Users_Private::kEntityName).size(), 2u);
}

TEST_F(PrivateUsersTables, AWholeNodeStoresDetailsAndCountersButNotItsRows) {
    const json node = {{"details", {{"language", "FRENCH"}}},
                       {"counters", {{"counter_private_conversation_created", 2}}},
                       {"conversations", {{"c1", {{"conversationId", "c1"}, {"status", "OPEN"}}}}},
                       {"posts", {{"p1", {{"postId", "p1"}}}}}};
    // The answer is the node as parsed, with its conversation and post, but only details and
    // counters reach the table. Whoever stores a whole node must write the rows through their own
    // upserts as well.
    const auto answered = privateTable().insertUpdateUserPrivate("ana", node);
    EXPECT_EQ(conversationIds(answered.conversations), std::vector<std::string>{"c1"});
    EXPECT_EQ(postIds(answered.posts), std::vector<std::string>{"p1"});

    const auto stored = privateTable().getUserPrivateById("ana");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.language, "FRENCH");
    EXPECT_EQ(stored->counters.counter_private_conversation_created, 2);
    EXPECT_TRUE(stored->conversations.elements.empty());
    EXPECT_TRUE(privateTable().getUserPrivateConversationsById("ana").elements.empty());

    // This node has counters only, so the language must survive from the first write: parts are
    // merged one by one, not replaced together.
    privateTable().insertUpdateUserPrivate("ana", {{"counters", {{"counter_private_messages_sent", 1}}}});
    EXPECT_EQ(privateTable().getUserPrivateById("ana")->details.language, "FRENCH")
        << "parts the node leaves out stay";
}

TEST_F(PrivateUsersTables, AConversationRowIsReplacedWholeUnderItsOwnId) {
    privateTable().insertUpdateUserPrivateConversation(
        "ana", "c1", {{"conversationId", "c1"}, {"status", "OPEN"}, {"last_message_readId", "m5"},
                      {"last_message_read_timestamp", 50}, {"timestamp_update", 100}});
    // The second write omits the last read message, so "m5" falls back to "" and 50 to 0. A caller
    // who wants to keep such fields has to pass them again, unlike with the details and counters
    // of the private record.
    const auto second = privateTable().insertUpdateUserPrivateConversation(
        "ana", "c1", {{"conversationId", "c1"}, {"status", "LEFT"}, {"timestamp_update", 200}});
    EXPECT_EQ(second.status, "LEFT");

    const auto rows = privateTable().getDBUser_Conversations("ana");
    ASSERT_EQ(rows.size(), 1u) << "one row per user and conversation";
    // Reading the stored JSON shows that the reset values were written out, not merely filled in
    // while rebuilding a record.
    const json stored = json::parse(rows.front().text(DB_Users_Private_Conversations::json_details).value_or("null"));
    EXPECT_EQ(stored["status"], "LEFT");
    EXPECT_EQ(stored["last_message_readId"], "") << "what the dictionary leaves out is not kept";
    EXPECT_EQ(stored["last_message_read_timestamp"], 0);
    // The update time is also held in a column of its own, which must follow the JSON on each
    // write: here it moves from 100 to 200.
    EXPECT_EQ(rows.front().integer(DB_Users_Private_Conversations::timestamp_update), 200);
}

TEST_F(PrivateUsersTables, KeyedUpsertsWithoutInnerIdUseTheIdTheyWereGiven) {
    const auto conversation =
        privateTable().insertUpdateUserPrivateConversation("ana", "c1", {{"status", "PENDING"}});
    EXPECT_EQ(conversation.conversationId, "c1");
    // An inner id with the text "null" counts as missing, so the row takes "p1" from the argument.
    const auto nullId = privateTable().insertUpdateUserPrivatePost("ana", "p1", {{"postId", "null"}, {"like", "YES"}});
    EXPECT_EQ(nullId.postId, "p1");
    // The two entries show the order of choice: "c2" has no inner id and takes its key, while the
    // entry under "key" is stored as "c3". No row named "key" may appear in the list below.
    privateTable().insertUpdateUserPrivateConversations(
        "ana", json{{"c2", {{"status", "OPEN"}}}, {"key", {{"conversationId", "c3"}, {"status", "OPEN"}}}});

    EXPECT_EQ(privateTable().getUserPrivateConversationById("ana", "c1")->status, "PENDING");
    EXPECT_TRUE(privateTable().getUserPrivatePostById("ana", "p1")->isLike());
    EXPECT_EQ(conversationIds(privateTable().getUserPrivateConversationsById("ana")),
              (std::vector<std::string>{"c1", "c2", "c3"}))
        << "an inner id wins over the key, a missing one takes the key";
    // An empty id must find no row, which shows that none of the writes without an inner id was
    // saved under "".
    EXPECT_FALSE(privateTable().getDBUserWithConversation("ana", ""));
    EXPECT_FALSE(privateTable().getDBUserWithPost("ana", ""));
}

TEST_F(PrivateUsersTables, RowsStoredFromRecordsKeepEveryField) {
    MyTD_User_Private_Conversations conversations;
    MyTD_User_Private_Conversation row;
    // The values differ from a reset record, so a field lost on the way to the table would break
    // the comparison below.
    row.setFromDictionary({{"conversationId", "c1"}, {"conversation_type", "PRIVATE_GROUP"}, {"status", "OPEN"},
                           {"status_notifications", "ENABLED"}, {"timestamp_joined", 7}});
    conversations.insertUpdateConversation(row);
    privateTable().insertUpdateUserPrivateConversations("ana", conversations);
    // The lookup answers an optional, which compares unequal to a record when it is empty. A
    // missing row therefore fails here without a separate check.
    EXPECT_EQ(privateTable().getUserPrivateConversationById("ana", "c1"), row)
        << "stored whole: the type too, since a row write is no copy";

    MyTD_User_Private_Post post;
    post.postId = "p1";
    post.setStatusFavorite();
    post.setOpened();
    post.timestamp_update = 9;
    privateTable().insertUpdateUserPrivatePost("ana", post);
    EXPECT_EQ(privateTable().getUserPrivatePostById("ana", "p1"), post);
    EXPECT_FALSE(privateTable().getUserPrivatePostById("bob", "p1")) << "rows belong to their user";
}

TEST_F(PrivateUsersTables, MaximumUpdateTimeIsPerUserAndTable) {
    // The row written last for "ana" has time 0, so the expected 900 can come neither from the
    // last nor from the first row. The 5000 under the same conversation id belongs to "bob" and
    // must not leak into her result.
    for (const auto& [user, id, time] : std::vector<std::tuple<std::string, std::string, int64_t>>{
             {"ana", "c1", 300}, {"ana", "c2", 900}, {"ana", "c3", 0}, {"bob", "c1", 5000}}) {
        privateTable().insertUpdateUserPrivateConversation(user, id, {{"conversationId", id}, {"timestamp_update", time}});
    }
    // Posts have a maximum of their own: 40 stays 40 although the same user has a conversation at
    // 900.
    privateTable().insertUpdateUserPrivatePost("ana", "p1", {{"postId", "p1"}, {"timestamp_update", 40}});
    EXPECT_EQ(privateTable().getUserPrivateConversationMaxTimestamp("ana"), 900);
    EXPECT_EQ(privateTable().getUserPrivateConversationMaxTimestamp("bob"), 5000);
    EXPECT_EQ(privateTable().getUserPrivatePostMaxTimestamp("ana"), 40);
    EXPECT_EQ(privateTable().getUserPrivatePostMaxTimestamp("bob"), 0);
}

TEST_F(PrivateUsersTables, ListsReturnTheInitializationRowsLikeAnyOther) {
    MyTD_User_Private_Conversation sentinelConversation;
    sentinelConversation.conversationId = kUserPrivateInitializationRowId;
    sentinelConversation.status = "DELETED";
    MyTD_User_Private_Conversations conversations;
    conversations.insertUpdateConversation(sentinelConversation);
    // The list is turned into its database dictionary first, so the placeholder passes through the
    // keyed upsert and not the one that takes records.
    privateTable().insertUpdateUserPrivateConversations("ana", conversations.getDictionary(DATA_FOR_DATABASE));
    MyTD_User_Private_Post sentinelPost;
    sentinelPost.postId = kUserPrivateInitializationRowId;
    sentinelPost.setStatusNone();
    MyTD_User_Private_Posts posts;
    posts.insertUpdatePost(sentinelPost);
    privateTable().insertUpdateUserPrivatePosts("ana", posts.getDictionary(DATA_FOR_DATABASE));

    privateTable().insertUpdateUserPrivateConversation("ana", "c1", {{"conversationId", "c1"}, {"status", "OPEN"}});
    privateTable().insertUpdateUserPrivatePost("ana", "p1", {{"postId", "p1"}});

    const auto storedConversations = privateTable().getUserPrivateConversationsById("ana");
    // The placeholder comes first because an underscore sorts before lower-case letters. Code that
    // shows these lists has to skip the row itself, since the table does not filter it out.
    EXPECT_EQ(conversationIds(storedConversations),
              (std::vector<std::string>{kUserPrivateInitializationRowId, "c1"}));
    EXPECT_EQ(storedConversations.getConversationById(kUserPrivateInitializationRowId)->status, "DELETED");
    const auto storedPosts = privateTable().getUserPrivatePostsById("ana");
    EXPECT_EQ(postIds(storedPosts), (std::vector<std::string>{kUserPrivateInitializationRowId, "p1"}));
    EXPECT_EQ(storedPosts.getPostById(kUserPrivateInitializationRowId)->status, "NONE");
    // The row "c1" was written without a time as well, so the maximum over both rows is 0.
    EXPECT_EQ(privateTable().getUserPrivateConversationMaxTimestamp("ana"), 0) << "the sentinel rows have no time";
}

TEST_F(PrivateUsersTables, RowsWhoseJsonIsMissingOrBrokenRebuildAsResetRecords) {
    privateTable().insertUpdateUserPrivateConversation("ana", "c1", {{"conversationId", "c1"}, {"status", "OPEN"}});
    privateTable().insertUpdateUserPrivateConversation("ana", "c2", {{"conversationId", "c2"}, {"status", "OPEN"}});
    privateTable().insertUpdateUserPrivateDetails("ana", {{"language", "ITALIAN"}});
    {
        // The lock covers the direct edits and the save, and the block ends before the reads below
        // so that they run without it.
        std::lock_guard lock(db().dbSynchObject());
        auto rows = privateTable().getDBUser_Conversations("ana");
        ASSERT_EQ(rows.size(), 2u);
        // Three kinds of damage are set up: text that does not parse, a column without a value,
        // and valid JSON that is an array where an object is needed. The order of the two rows
        // does not matter, as both must rebuild alike.
        ASSERT_FALSE(rows[0].set(DB_Users_Private_Conversations::json_details, "{broken"));
        ASSERT_FALSE(rows[1].set(DB_Users_Private_Conversations::json_details, platform::store::Value{}));
        ASSERT_FALSE(privateTable().getDBUser("ana")->set(DB_Users_Private::json_details, "[]"));
        coreData().saveWithCompletion([] {});
    }
    const auto rows = privateTable().getUserPrivateConversationsById("ana");
    // Both rows come back even though neither has an id any more: the rebuilt record is fully
    // reset, and its conversationId is not recovered from the row. Two records with the same empty
    // id must therefore not be merged into one.
    ASSERT_EQ(rows.elements.size(), 2u) << "never dropped";
    for (const auto& row : rows.elements) EXPECT_EQ(row, MyTD_User_Private_Conversation{});
    // The language "ITALIAN" is gone too: an array in the details column gives a reset record, not
    // an error or a missing user.
    EXPECT_EQ(privateTable().getUserPrivateById("ana")->details, MyTD_User_Private_Details{});
}

}  // namespace
}  // namespace tandivo::test
