// The users' cloud manager's listeners: two phones following one another, the registry test, removals,
// the row listeners' start and the counter merges.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversation_Details.h"
#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/cloud/database/database.h"
#include "tests/support/json.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

class UsersCloudListeners : public UsersCloudTest {
protected:
    // The phone's events of that name since the last call, all checked to have come on the background
    // global queue with the user id, or more.
    std::vector<json> userInfos(const std::string& phoneName, const std::string& name) {
        std::vector<json> infos;
        for (const auto& event : takeEvents(name)) {
            if (event.phone != phoneName) continue;
            EXPECT_EQ(event.queue, background()) << name;
            infos.push_back(event.userInfo);
        }
        return infos;
    }

    // The entries of the users' registry whose address holds fragment.
    size_t registered(const std::string& fragment) {
        const auto entries = users().handlers().entries();
        return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
            return entry.absolutePath.find(fragment) != std::string::npos;
        }));
    }

    // A write made by the current phone's own database client, as another part of the application would.
    void writeAs(const std::string& path, const json& values) {
        platform::cloud::Database::of(phone()).reference("test_marsek/" + path).updateChildValues(values);
        world_.drain();
    }

    size_t logCount(const std::string& fragment) {
        const auto lines = log_.lines();
        return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(fragment) != std::string::npos;
        }));
    }
};

TEST_F(UsersCloudListeners, APhoneFollowsAnotherMembersProfilePictureAndCounters) {
    startPhone("a", "ana@example.com");
    const std::string bob = startPhone("b", "bob@example.com");
    MyTD_User_Public_Details bobDetails = *logged().getUserLoggedPublicDetails();
    bobDetails.userId = bob;
    bobDetails.firstname = "Bob";
    bobDetails.image_url = "https://pictures/bob-1.jpg";
    bobDetails.thumbnail_url = "https://pictures/bob-1-small.jpg";
    publicTable().insertUpdateUserPublicDetails(bobDetails, bob);
    users().createMyUserPublicWithCompletion(nullptr);
    world_.drain();

    use("a");
    PublicAnswer first;
    members().getUserPublic(bob, first.completion());
    world_.drain();
    ASSERT_TRUE(first.value) << first.error->text();
    MyTD_Media_DBManager& media = *MyTandivo::dbManager().mediaDBManager();
    const std::string avatarId = MyTD_Media_Manager::getUser_MediaId(bob);
    {
        // Both files downloaded, as the screens would have them.
        MyTD_Media avatar = *media.getMediaById(avatarId);
        avatar.setNewData(platform::bytesOf("picture"));
        avatar.setNewThumbnail(platform::bytesOf("thumbnail"));
        media.insertUpdateMedia(avatar);
    }
    events_.clear();

    use("b");
    bobDetails.firstname = "Roberto";
    bobDetails.image_url = "https://pictures/bob-2.jpg";
    users().updateUserPublicDetails(bobDetails, bob, nullptr);
    world_.drain();

    use("a");
    const auto stored = publicTable().getUserPublicById(bob);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->details.firstname, "Roberto");
    EXPECT_EQ(stored->details.image_url, "https://pictures/bob-2.jpg");
    const auto avatar = media.getMediaById(avatarId);
    ASSERT_TRUE(avatar);
    EXPECT_EQ(avatar->data_url, "https://pictures/bob-2.jpg");
    EXPECT_FALSE(avatar->isDataValid()) << "a new picture address: fetched again on demand";
    EXPECT_TRUE(avatar->isThumbnailValid()) << "the thumbnail address did not change";
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS),
              std::vector<json>{json({{MyTD_EVENT_USERINFO_USER_ID, bob}})});

    // Two counters changed in one write both arrive; and both come down to 0. The likes and views of a
    // member's posts are the World's to count: no member may set them.
    ASSERT_FALSE(server().update("test_marsek/users/" + bob + "/public/counters",
                                 {{"counter_post_likes", 5}, {"counter_post_visualizations", 7}}));
    world_.drain();
    auto counters = publicTable().getUserPublicById(bob)->counters;
    EXPECT_EQ(counters.counter_post_likes, 5);
    EXPECT_EQ(counters.counter_post_visualizations, 7);
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS).size(), 2u) << "one per changed counter";
    ASSERT_FALSE(server().update("test_marsek/users/" + bob + "/public/counters",
                                 {{"counter_post_likes", 0}, {"counter_post_visualizations", 0}}));
    world_.drain();
    counters = publicTable().getUserPublicById(bob)->counters;
    EXPECT_EQ(counters.counter_post_likes, 0);
    EXPECT_EQ(counters.counter_post_visualizations, 0);

    // Bob comes online: Ana sees the server's time.
    world_.advance(5000);
    use("b");
    users().setOnline();
    world_.drain();
    use("a");
    EXPECT_EQ(publicTable().getUserPublicById(bob)->status.last_online_timestamp, world_.world().nowMs());
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PUBLIC_STATUS).size(), 1u);
}

TEST_F(UsersCloudListeners, EachListenerIsAttachedOnceAndTheFirstCountersReadIsNotRepeated) {
    const std::string ana = startPhone("a", "ana@example.com");
    setCloud("users/bob/public", {{"details", {{"userId", "bob"}}}, {"counters", {{"counter_post_likes", 1}}}});
    events_.clear();
    users().synchUser("bob");
    users().synchUser("bob");
    world_.drain();
    members().getUserPublic("bob", nullptr);
    world_.drain();
    EXPECT_EQ(registered("/users/bob/public/"), 3u);
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS).size(), 1u) << "one first read";
    setCloud("users/bob/public/details/firstname", "Bob");
    world_.drain();
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS).size(), 1u) << "one listener, one event";

    // A second log-in start without a log-out in between adds no private listener either.
    users().synchMyUserPrivate();
    users().synchMyUserPrivate();
    world_.drain();
    EXPECT_EQ(registered("/users/" + ana + "/private/"), 6u);
    events_.clear();
    setCloud("users/" + ana + "/private/details/language", "GERMAN");
    world_.drain();
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PRIVATE_DETAILS),
              std::vector<json>{json({{MyTD_EVENT_USERINFO_USER_ID, ana}})});
    EXPECT_EQ(logged().getUserLoggedPrivateDetails()->language, "GERMAN");

    users().desynchUser("bob");
    EXPECT_EQ(registered("/users/bob/"), 0u);
    users().removeAllHandlers();
    EXPECT_TRUE(users().handlers().empty());
}

TEST_F(UsersCloudListeners, ARefusedListenerIsLoggedAndStaysRecorded) {
    startPhone("a", "ana@example.com");
    ASSERT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    users().synchUser("bob");
    world_.drain();
    users().synchUser("bob");
    world_.drain();
    EXPECT_EQ(registered("/users/bob/public/"), 3u);
    EXPECT_EQ(logCount("MyTD_Users_NetworkManager:synchUserStatus UserID bob with error: "), 1u);
    EXPECT_EQ(logCount("MyTD_Users_NetworkManager:synchUserDetails UserId bob with error:"), 1u);
    // The first counters read and the counters listener are refused each once.
    EXPECT_EQ(logCount("MyTD_Users_NetworkManager:synchUserCounters userId bob with error:"), 2u);
    for (const auto& event : events_) EXPECT_EQ(event.name.find("MyTD_EVENT_USER_UPDATED"), std::string::npos);
}

TEST_F(UsersCloudListeners, ARemovedNodeChangesNothingStoredAndPostsNothing) {
    startPhone("a", "ana@example.com");
    setCloud("users/bob/public",
             {{"details", {{"userId", "bob"}, {"firstname", "Bob"}}}, {"status", {{"last_online_timestamp", 1234}}}});
    users().synchUser("bob");
    world_.drain();
    ASSERT_EQ(publicTable().getUserPublicById("bob")->status.last_online_timestamp, 1234);
    events_.clear();
    setCloud("users/bob/public/status", nullptr);
    setCloud("users/bob/public/details", nullptr);
    world_.drain();
    EXPECT_EQ(publicTable().getUserPublicById("bob")->status.last_online_timestamp, 1234);
    EXPECT_EQ(publicTable().getUserPublicById("bob")->details.firstname, "Bob");
    EXPECT_TRUE(events_.empty());
}

// The rows in the cloud are stamped 400, 500, 600 and 700; the listener starts at the newest stored time,
// that millisecond included, and passes over a row stored there only as the cloud still holds it.
TEST_F(UsersCloudListeners, RowListenersStartAtTheNewestStoredRow) {
    const auto row = [](const char* id, int64_t time, const char* status = "OPEN") {
        return json{{"conversationId", id}, {"status", status}, {"timestamp_update", time}};
    };
    struct Case {
        const char* name;
        std::vector<json> stored;  // none: only the rows of a first log-in
        std::set<std::string> added;
    };
    const Case cases[] = {
        {"first log-in", {}, {"c400", "c500", "c600", "noInnerId"}},
        {"the row of 500 stored as it stands", {row("c500", 500)}, {"c600", "noInnerId"}},
        {"another row stored at 500", {row("x500", 500)}, {"c500", "c600", "noInnerId"}},
        {"the row of 500 stored before it changed in that millisecond", {row("c500", 500, "PENDING")},
         {"c500", "c600", "noInnerId"}},
    };
    int phones = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string me = startPhone(c.name, "member" + std::to_string(++phones) + "@example.com");
        for (const json& stored : c.stored) {
            MyTD_User_Private_Conversation record;
            record.setFromDictionary(stored);
            logged().saveUserPrivateConversation(record);
        }
        setCloud("users/" + me + "/private/conversations",
                 {{"c400", row("c400", 400)},
                  {"c500", row("c500", 500)},
                  {"c600", row("c600", 600)},
                  {"noInnerId", {{"status", "OPEN"}, {"timestamp_update", 700}}}});
        events_.clear();
        users().synchMyUserPrivateConversations();
        world_.drain();
        std::set<std::string> added;
        for (const json& info : userInfos(c.name, MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS)) {
            EXPECT_EQ(info[MyTD_EVENT_USERINFO_USER_ID], me);
            added.insert(info[MyTD_EVENT_USERINFO_CONVERSATION_ID].get<std::string>());
        }
        EXPECT_EQ(added, c.added);
        for (const auto& id : c.added) EXPECT_TRUE(logged().getUserLoggedPrivateConversation(id)) << id;
        EXPECT_EQ(logged().getUserLoggedPrivateConversation("noInnerId")->conversationId, "noInnerId");
        EXPECT_EQ(logged().getUserLoggedPrivateConversation("c500")->status, "OPEN");

        // A row not above the start arrives when it changes.
        setCloud("users/" + me + "/private/conversations/c400/status", "LEFT");
        world_.drain();
        const auto changed = userInfos(c.name, MyTD_EVENT_USER_UPDATED_PRIVATE_CONVERSATIONS);
        ASSERT_EQ(changed.size(), 1u);
        EXPECT_EQ(changed.front()[MyTD_EVENT_USERINFO_CONVERSATION_ID], "c400");
        EXPECT_EQ(logged().getUserLoggedPrivateConversation("c400")->status, "LEFT");
    }
}

// Within one server millisecond (the clock does not move): ana's phone stores the row of a first post from
// its listener, then its listeners stop; her other phone writes the row of a second post. When the first
// phone's listeners start again, from the newest stored row's time, that millisecond included, the second
// row arrives, announced once; the first, as it stands, is not announced again.
TEST_F(UsersCloudListeners, ARowOfTheNewestStoredMillisecondArrivesWhenTheListenersStartAgain) {
    const std::string me = startPhone("a", "ana@example.com");
    users().synchMyUserPrivatePosts();
    world_.drain();
    const auto like = [&](const std::string& postId) {
        MyTD_User_Private_Post row;
        row.postId = postId;
        row.like = "YES";
        users().updateUserPrivatePost(row, me, nullptr);
        world_.drain();
    };
    like("p1");
    ASSERT_EQ(logged().getUserLoggedPrivatePost("p1")->like, "YES");
    users().removeAllHandlers();

    signInPhone("a2", "ana@example.com");
    like("p2");
    const std::string rows = "users/" + me + "/private/posts/";
    ASSERT_EQ(cloud(rows + "p2/timestamp_update"), cloud(rows + "p1/timestamp_update")) << "one server millisecond";

    use("a");
    events_.clear();
    users().synchMyUserPrivatePosts();
    world_.drain();
    const auto second = logged().getUserLoggedPrivatePost("p2");
    ASSERT_TRUE(second) << "the second row reached the first phone";
    EXPECT_EQ(second->like, "YES");
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS).size(), 1u);
}

TEST_F(UsersCloudListeners, APostRowEventCarriesOnlyTheUserId) {
    const std::string me = startPhone("a", "ana@example.com");
    users().synchMyUserPrivatePosts();
    world_.drain();
    events_.clear();
    MyTD_User_Private_Post post;
    post.postId = "p1";
    post.like = "YES";
    users().updateUserPrivatePost(post, me, nullptr);
    world_.drain();
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PRIVATE_POSTS),
              std::vector<json>{json({{MyTD_EVENT_USERINFO_USER_ID, me}})});
    EXPECT_EQ(logged().getUserLoggedPrivatePost("p1")->like, "YES");
}

TEST_F(UsersCloudListeners, PrivateCountersMergeOneByOneFromResetWhenNothingIsStored) {
    const std::string me = startPhone("a", "ana@example.com", /*withLocalRecords=*/false);
    setCloud("users/" + me + "/private/counters",
             {{"counter_private_messages_sent", 1}, {"counter_private_conversation_created", 1}});
    users().synchMyUserPrivateCounters();
    world_.drain();
    ASSERT_FALSE(privateTable().getUserPrivateById(me));

    writeAs("users/" + me + "/private/counters",
            {{"counter_private_messages_sent", 5}, {"counter_private_conversation_created", 7}});
    auto counters = privateTable().getUserPrivateById(me);
    ASSERT_TRUE(counters) << "made from reset counters";
    EXPECT_EQ(counters->counters.counter_private_messages_sent, 5);
    EXPECT_EQ(counters->counters.counter_private_conversation_created, 7);
    EXPECT_EQ(userInfos("a", MyTD_EVENT_USER_UPDATED_PRIVATE_COUNTERS).size(), 2u);

    writeAs("users/" + me + "/private/counters", {{"counter_private_messages_sent", 0}});
    EXPECT_EQ(privateTable().getUserPrivateById(me)->counters.counter_private_messages_sent, 0);
    EXPECT_EQ(privateTable().getUserPrivateById(me)->counters.counter_private_conversation_created, 7);
}

}  // namespace
}  // namespace tandivo::test
