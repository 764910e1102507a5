// The member's favourites and own posts: each read through its own rows (the favourite marks, the creator),
// never by filtering every stored post, the same lists as a file kept before those rows were indexed gives.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/DB_Posts.h"
#include "core/DB_Users_Private_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTandivo.h"
#include "platform/store/value.h"
#include "tests/posts/posts_cloud_fixture.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

// Ana's posts and marks are inserted directly, so the lists are checked against known rows without
// publishing anything or going through the favourite calls.
class MyTD_Posts_ListsTest : public PostsCloudTest {
protected:
    // Each post tests one reason to be listed or left out. Of the favourite marks, two lead to
    // shown posts (3000 and 2000), one to a DISABLED post and one to no post at all, so two
    // remain. Of ana's three posts the DISABLED one drops out, leaving 3000 and 1000. The "NONE"
    // mark on mine-old shows that having a row is not enough to be a favourite.
    void SetUp() override {
        ana_ = startPhone("A", "ana@example.com");
        store("mine-old", ana_, 1000);
        store("bobs-fav", "bob", 2000);
        store("mine-fav", ana_, 3000);
        store("bobs", "bob", 4000);
        store("mine-hidden", ana_, 5000, "DISABLED");
        store("bobs-hidden-fav", "bob", 6000, "DISABLED");
        mark("bobs-fav", "FAVORITE");
        mark("mine-fav", "FAVORITE");
        mark("bobs-hidden-fav", "FAVORITE");
        mark("mine-old", "NONE");
        mark("not-stored", "FAVORITE");
    }

    // Storing an id again updates that post, which is how a test changes a creator afterwards.
    void store(const std::string& postId, const std::string& creatorId, int64_t createdAt,
               const std::string& availability = "") {
        postTable().insertUpdatePost(postId, {{"details",
                                               {{"postId", postId},
                                                {"creatorId", creatorId},
                                                {"timestamp_creation", createdAt},
                                                {"availability_status", availability}}}});
    }
    // Changes the private row alone. Marking through the posts manager would also involve the
    // cloud and the post's discussion.
    void mark(const std::string& postId, const std::string& status) {
        MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivatePost(ana_, postId,
                                                                                     {{"status", status}});
    }

    std::string ana_;
};

TEST_F(MyTD_Posts_ListsTest, FavouritesAndOwnPostsAreTheShownOnesNewestFirst) {
    EXPECT_EQ(ids(posts().getAllPostsFavorite()), (Ids{"mine-fav", "bobs-fav"}));
    EXPECT_EQ(ids(posts().getAllMyPosts()), (Ids{"mine-fav", "mine-old"}));

    // Swapping the marks must move both posts: mine-fav leaves the favourites, and bobs enters
    // ahead of bobs-fav because 4000 is newer than 2000.
    mark("mine-fav", "NONE");
    mark("bobs", "FAVORITE");
    EXPECT_EQ(ids(posts().getAllPostsFavorite()), (Ids{"bobs", "bobs-fav"}));
    // Same id and time, new creator. If the creator column were filled only on the first insert,
    // bobs would be missing from ana's posts here.
    store("bobs", ana_, 4000);
    EXPECT_EQ(ids(posts().getAllMyPosts()), (Ids{"bobs", "mine-fav", "mine-old"})) << "as the details now say";
}

// A file kept before the creator and the favourite mark had columns of their own: its rows have none, and the
// lists are the same.
TEST_F(MyTD_Posts_ListsTest, AFileKeptBeforeTheirColumnsListsTheSame) {
    {
        // The database lock covers both the column edits and the save, and the block ends before
        // the lists are read, so they are asked for with the lock released.
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        auto& coreData = MyTandivo::coreDataManager();
        // These are the two columns the lists are looked up by: the creator on posts and the
        // status on private post rows. Emptying them leaves the rest of each row as it was.
        for (const auto& [entity, column] : {std::pair{DB_Posts::kEntityName, DB_Posts::creatorId},
                                             {DB_Users_Private_Posts::kEntityName, DB_Users_Private_Posts::status}}) {
            const auto rows = coreData.fetchAllEntitiesOfType(entity);
            ASSERT_TRUE(rows);
            // set answers with something only on failure, hence ASSERT_FALSE; an empty Value
            // leaves the column without a value.
            for (auto row : *rows) ASSERT_FALSE(row.set(column, platform::store::Value()));
        }
        coreData.saveWithCompletion([] {});
    }
    EXPECT_EQ(ids(posts().getAllPostsFavorite()), (Ids{"mine-fav", "bobs-fav"}));
    EXPECT_EQ(ids(posts().getAllMyPosts()), (Ids{"mine-fav", "mine-old"}));
}

}  // namespace
}  // namespace tandivo::test
