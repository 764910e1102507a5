// The posts table on one Device: whole posts and single parts merged into the stored row, counters that
// drop to 0, attachments that come back in order after a restart, rows kept apart per logged member,
// hidden posts, the newest creation time, the lists' order, and writes that name no post.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_RecordMode.h"
#include "tests/posts/posts_fixture.h"

namespace tandivo {
namespace {

using nlohmann::json;
using Ids = std::vector<std::string>;

// Writes posts straight into the table behind posts() and checks them two ways: as the merged
// MyTD_Post that getPostById() rebuilds, and as the raw row of getDBPostById(), whose key columns
// can differ from the JSON parts. Each test names its posts through node() and store(), so an
// expected value such as one like comes from there.
class MyTD_Posts_DBManagerTest : public test::PostsTest {
protected:
    // A post node of the cloud's shape in section sectionId, created at created.
    static json node(const std::string& postId, const std::string& sectionId, int64_t created,
                     const std::string& availability = "") {
        // Each part gets its own update time, so a value taken from the wrong part shows: created
        // 1000 gives 1001 in the details, 1002 in the main part and 1003 in the counters.
        return {
            {"details",
             {{"postId", postId}, {"sectionId", sectionId}, {"creatorId", "u9"}, {"post_type", "TYPE_NORMAL"},
              {"conversationId", "c-" + postId}, {"timestamp_creation", created}, {"timestamp_update", created + 1},
              {"availability_status", availability}}},
            {"main", {{"title", "title of " + postId}, {"message", "text"}, {"timestamp_update", created + 2}}},
            {"counters", {{"counter_likes", 1}, {"timestamp_update", created + 3}}},
        };
    }

    void store(const std::string& postId, const std::string& sectionId, int64_t created,
               const std::string& availability = "") {
        posts().insertUpdatePost(postId, node(postId, sectionId, created, availability));
    }

    // Keeps the order of the list, so a comparison checks the sorting as well as the members.
    static Ids ids(const std::vector<MyTD_Post>& listed) {
        Ids names;
        for (const MyTD_Post& post : listed) names.push_back(post.details.postId);
        return names;
    }

    // Counts the rows of all members, not just those of the logged one. A failed count becomes -1,
    // which no expected number matches.
    int64_t rowCount() {
        return MyTandivo::coreDataManager().countEntitiesOfType(DB_Posts::kEntityName, std::nullopt).value_or(-1);
    }

    // The answer comes through the callback, so the world is drained before the flag is read. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    void signIn(const std::string& email) {
        bool signedIn = false;
        device_->shared<platform::cloud::AuthClient>().signIn(email, "secret1", [&](const auto& answer) {
            signedIn = answer.ok();
        });
        world_.drain();
        ASSERT_TRUE(signedIn) << email;
    }
};

TEST_F(MyTD_Posts_DBManagerTest, AWholePostSurvivesPartWritesAndARestartWithItsAttachmentsInOrder) {
    json whole = node("p1", "s1", 1000);
    // JSON objects iterate by key, so m1 is read before m2 although its sequence is the higher
    // one. That gives the test an order which sorting by key would lose.
    whole["main"]["medias"] = {
        {"m2", {{"mediaId", "m2"}, {"sequence", 1}, {"file_type", "IMAGE"}, {"caption", "first"}}},
        {"m1", {{"mediaId", "m1"}, {"sequence", 2}, {"file_type", "PDF"}, {"caption", "second"}}},
    };
    whole["counters"] = {{"counter_likes", 5}, {"counter_visualizations", 7}, {"timestamp_update", 1003}};
    MyTD_Post post;
    post.setFromDictionary(whole);
    // The editor's order: m2 was attached first, although its key sorts last.
    std::swap(post.main.medias.elements[0], post.main.medias.elements[1]);
    // Guards the premise of the test: if reading the dictionary had already put m2 first, the swap
    // would have moved it back to second place.
    ASSERT_EQ(post.main.medias.elements[0].mediaId, "m2");
    EXPECT_EQ(posts().insertUpdatePost(post), post);

    // The counters part is replaced, not merged key by key: likes go from 5 to 0 because 0 is a
    // real value, and visualizations go from 7 to 0 because the key is absent.
    const MyTD_Post_Counters counters = posts().insertUpdatePostCounters("p1", {{"counter_likes", 0}});
    EXPECT_EQ(counters.counter_likes, 0);
    EXPECT_EQ(counters.counter_visualizations, 0) << "a key the dictionary lacks is back to 0";
    auto stored = posts().getPostById("p1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details, post.details);
    EXPECT_EQ(stored->main, post.main);
    EXPECT_EQ(stored->counters, counters);

    // Puts 5 and 7 back, so that the next write has counters other than 0 to keep.
    posts().insertUpdatePostCounters(post.counters, "p1");
    json withoutCounters = node("p1", "s1", 1000);
    withoutCounters.erase("counters");
    // node() makes a main part without attachments; taking the stored form of the post's own main
    // part keeps both of them in this second write.
    withoutCounters["main"] = post.main.getDictionary(DATA_FOR_DATABASE);
    withoutCounters["main"]["title"] = "edited";
    const MyTD_Post merged = posts().insertUpdatePost("p1", withoutCounters);
    EXPECT_EQ(merged.counters, post.counters) << "a whole post without counters keeps the stored ones";
    EXPECT_EQ(merged.main.title, "edited");

    restart();
    stored = posts().getPostById("p1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->counters, post.counters);
    EXPECT_EQ(stored->details, post.details);
    // Stops the test before the two index accesses below if an attachment was lost.
    ASSERT_EQ(stored->main.medias.elements.size(), 2u);
    EXPECT_EQ(stored->main.medias.elements[0].caption, "first");
    EXPECT_EQ(stored->main.medias.elements[1].caption, "second");
    // Four writes under the same id have updated one row.
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(MyTD_Posts_DBManagerTest, ARowKeepsItsKeyColumnsAndAPartWrittenFirstMakesARowWithTheIdAlone) {
    // No row exists yet, so this write has to create it from the id and the logged member alone;
    // the creation time stays 0 until a whole post arrives.
    posts().insertUpdatePostCounters("p1", {{"counter_likes", 4}});
    auto row = posts().getDBPostById("p1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(DB_Posts::ownerId), userId_);
    EXPECT_EQ(row->integer(DB_Posts::timestamp_creation), 0);
    const auto first = posts().getPostById("p1");
    EXPECT_EQ(first->details.postId, "p1");
    EXPECT_EQ(first->details.sectionId, "");
    EXPECT_EQ(first->counters.counter_likes, 4);

    // A whole post fills the key columns of the row that the counters had created.
    store("p1", "s1", 500);
    row = posts().getDBPostById("p1");
    EXPECT_EQ(row->text(DB_Posts::sectionId), "s1");
    EXPECT_EQ(row->text(DB_Posts::conversationId), "c-p1");
    EXPECT_EQ(row->integer(DB_Posts::timestamp_creation), 500);

    // The dictionary replaces the details JSON, so the section read back from it is empty, while
    // the column used as a key still says s1. The two may therefore disagree after a part write.
    const MyTD_Post_Details details = posts().insertUpdatePostDetails("p1", {{"post_type", "TYPE_EVENT"}});
    EXPECT_EQ(details.postId, "p1") << "a details dictionary without its id keeps the row's";
    EXPECT_EQ(details.sectionId, "");
    EXPECT_EQ(posts().getPostById("p1")->details.post_type, "TYPE_EVENT");
    EXPECT_EQ(posts().getDBPostById("p1")->text(DB_Posts::sectionId), "s1") << "the key column keeps its value";
    EXPECT_EQ(rowCount(), 1) << "no row under an empty id";

    MyTD_Post_Main main;
    main.title = "by part";
    posts().insertUpdatePostMain(main, "p1");
    EXPECT_EQ(posts().getPostById("p1")->main.title, "by part");
    EXPECT_EQ(posts().getPostById("p1")->details.post_type, "TYPE_EVENT");
}

TEST_F(MyTD_Posts_DBManagerTest, WritesThatNameNoPostStoreNothing) {
    // The node names p1 itself, so a write that fell back on the id inside the dictionary would
    // leave a row and fail the count at the end.
    for (const std::string id : {"", "null", "NULL"}) {
        const MyTD_Post answered = posts().insertUpdatePost(id, node("p1", "s1", 10));
        EXPECT_EQ(answered.main.title, "title of p1") << '"' << id << "\": the merge is still answered";
        posts().insertUpdatePostCounters(id, {{"counter_likes", 1}});
        // The same check for a single part: p2 in the dictionary must not stand in for the
        // unusable id argument.
        posts().insertUpdatePostDetails(id, {{"postId", "p2"}});
    }
    MyTD_Post_Details withoutId;
    withoutId.post_type = "TYPE_NORMAL";
    posts().insertUpdatePostDetails(withoutId);
    posts().save(MyTD_Post{});
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(posts().getPostById("p2"));
}

TEST_F(MyTD_Posts_DBManagerTest, EachMemberHasRowsOfItsOwn) {
    store("p1", "s1", 100);
    store("p2", "s1", 300, "DISABLED");
    // Kept in a local so the first member's id can still be asked for after the second one signs
    // up.
    const std::string ana = userId_;
    EXPECT_EQ(posts().getPostMaxTimestampCreation(ana), 300) << "a hidden post still counts";

    const std::string bruno = signUp("bruno@example.com");
    EXPECT_FALSE(posts().getPostById("p1"));
    EXPECT_FALSE(posts().getDBPostById("p1"));
    EXPECT_EQ(ids(posts().getAllPosts()), Ids{});
    EXPECT_EQ(ids(posts().getAllPostsForSection("s1")), Ids{});
    EXPECT_EQ(posts().getPostMaxTimestampCreation(bruno), 0) << "a member without rows";
    // The owner argument does not open another member's rows: the same call answered 300 while
    // that member was logged in.
    EXPECT_EQ(posts().getPostMaxTimestampCreation(ana), 0) << "another member's rows stay unseen";

    // The first member holds p1 and p2, so this p1 makes the third row. If rows were matched by
    // post id alone, the count would stay at 2.
    posts().insertUpdatePostCounters("p1", {{"counter_likes", 9}});
    EXPECT_EQ(rowCount(), 3) << "the second member's p1 is a row of its own";
    EXPECT_EQ(posts().getPostById("p1")->details.timestamp_creation, 0) << "nothing of the first member's copy";

    signIn("ana@example.com");
    // One like comes from node(); 9 would mean that the second member's write had landed in this
    // row.
    EXPECT_EQ(posts().getPostById("p1")->counters.counter_likes, 1);
    EXPECT_EQ(ids(posts().getAllPosts()), Ids{"p1"});
    // Hiding works in the lists only: asked for by id, the post is still answered, with its
    // status.
    const auto hidden = posts().getPostById("p2");
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(hidden->details.isStatusAvailable());

    ASSERT_FALSE(device_->shared<platform::cloud::AuthClient>().signOut());
    EXPECT_FALSE(posts().getPostById("p1"));
    EXPECT_EQ(ids(posts().getAllPosts()), Ids{});
    EXPECT_EQ(posts().getPostMaxTimestampCreation(ana), 0);
    // As with an unusable id, the caller gets the merged post back although no row is written, so
    // an answer is no proof of storage.
    const MyTD_Post answered = posts().insertUpdatePost("p3", node("p3", "s1", 10));
    EXPECT_EQ(answered.details.postId, "p3");
    EXPECT_EQ(rowCount(), 3) << "nobody logged in: nothing stored";
}

TEST_F(MyTD_Posts_DBManagerTest, ListsAreNewestFirstWithEqualTimesByIdAndHiddenPostsLeftOut) {
    // b is stored before a with the same time, so a list in order of insertion would fail; h is
    // the newest and would come first if hidden posts were listed.
    store("b", "s1", 200);
    store("c", "s2", 100);
    store("a", "s1", 200);
    store("h", "s1", 900, "DISABLED");
    store("d", "s1", 50);
    EXPECT_EQ(ids(posts().getAllPosts()), (Ids{"a", "b", "c", "d"}));
    EXPECT_EQ(ids(posts().getAllPostsForSection("s1")), (Ids{"a", "b", "d"}));
    EXPECT_EQ(ids(posts().getAllPostsForSection("s2")), Ids{"c"});
    // Section ids are compared with regard to case.
    EXPECT_EQ(ids(posts().getAllPostsForSection("S1")), Ids{});
    EXPECT_EQ(ids(posts().getAllPostsForSection("s1' OR '1'='1")), Ids{}) << "the id is a value, not SQL";
}

TEST_F(MyTD_Posts_DBManagerTest, AColumnThatIsNoJsonLeavesItsPartResetWithALogLine) {
    store("p1", "s1", 100);
    {
        // The lock covers fetching the row, changing it and saving it. The block ends before
        // getPostById() is called below.
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        auto row = posts().getDBPostById("p1");
        ASSERT_TRUE(row);
        ASSERT_FALSE(row->set(DB_Posts::json_main, std::string("{broken")));
        MyTandivo::coreDataManager().saveWithCompletion([] {});
    }
    // Cleared so that the line looked for below can only come from the read that follows.
    log_.clear();
    const auto stored = posts().getPostById("p1");
    ASSERT_TRUE(stored);
    // Only the unreadable part falls back to its default; the details, held in another column, are
    // still read.
    EXPECT_EQ(stored->main, MyTD_Post_Main{});
    EXPECT_EQ(stored->details.sectionId, "s1");
    EXPECT_TRUE(log_.contains("json_main: not JSON"));
}

}  // namespace
}  // namespace tandivo
