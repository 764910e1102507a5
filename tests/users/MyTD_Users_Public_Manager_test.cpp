// Other members' profiles: store first, then the cloud, then live; avatar records; the combined search.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_Media_DBManager.h"
#include "core/MyTD_Media_Manager.h"
#include "tests/users/users_cloud_fixture.h"

namespace tandivo::test {
namespace {

using nlohmann::json;

class UsersPublicManager : public UsersCloudTest {
protected:
    void SetUp() override { me = startPhone("a", "ana@example.com"); }

    // Counts the registered cloud listeners whose path lies below the member's node. The slashes
    // on both sides keep "carl" from matching a longer id such as "carla".
    size_t registeredFor(const std::string& userId) {
        size_t count = 0;
        for (const auto& entry : users().handlers().entries()) {
            if (entry.absolutePath.find("/users/" + userId + "/") != std::string::npos) ++count;
        }
        return count;
    }

    // Empties the recorder, including the events of other members, so a second call sees only what
    // came in between. The names are sorted because their order of arrival is not checked;
    // expected lists must be in sorted order too.
    std::vector<std::string> eventNamesFor(const std::string& userId) {
        std::vector<std::string> names;
        for (const auto& event : std::exchange(events_, {})) {
            if (event.userInfo.value(MyTD_EVENT_USERINFO_USER_ID, "") != userId) continue;
            EXPECT_EQ(event.queue, background()) << event.name;
            names.push_back(event.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    MyTD_Media_DBManager& mediaTable() { return *MyTandivo::dbManager().mediaDBManager(); }

    std::string me;
};

TEST_F(UsersPublicManager, AStoredProfileIsAnsweredAtOnceAndThenRefreshedByItsListeners) {
    publicTable().insertUpdateUserPublicDetails("bob", {{"userId", "bob"}, {"firstname", "Stored"}});
    setCloud("users/bob/public", {{"details", {{"userId", "bob"}, {"firstname", "Fresh"}}},
                                  {"status", {{"last_online_timestamp", 99}}},
                                  {"counters", {{"counter_post_likes", 2}}}});
    // Drops the events recorded so far, so the names compared at the end belong to this request.
    events_.clear();
    PublicAnswer answer;
    // Marks the time the call is running, which lets the answer tell that it came before the call
    // returned.
    answer.during([&] { members().getUserPublic("bob", answer.completion()); });
    ASSERT_EQ(answer.calls, 1);
    EXPECT_TRUE(answer.inCall) << "before any cloud traffic";
    // No queue means that the completion ran directly on the test's thread, outside any task.
    EXPECT_EQ(answer.queue, nullptr);
    EXPECT_EQ(answer.value->details.firstname, "Stored");
    world_.drain();
    // The fresh values arrive through the table and the events; the completion is not called a
    // second time.
    EXPECT_EQ(answer.calls, 1);
    const auto stored = publicTable().getUserPublicById("bob");
    EXPECT_EQ(stored->details.firstname, "Fresh");
    EXPECT_EQ(stored->status.last_online_timestamp, 99);
    EXPECT_EQ(stored->counters.counter_post_likes, 2);
    EXPECT_EQ(eventNamesFor("bob"),
              (std::vector<std::string>{MyTD_EVENT_USER_UPDATED_PUBLIC_COUNTERS, MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS,
                                        MyTD_EVENT_USER_UPDATED_PUBLIC_STATUS}));
}

TEST_F(UsersPublicManager, AMemberWithoutANodeAnswersCodeZeroWhileTheCheckAnswers99) {
    PublicAnswer check;
    users().checkUser("carl", check.completion());
    PublicAnswer profile;
    members().getUserPublic("carl", profile.completion());
    world_.drain();
    ASSERT_EQ(check.calls, 1);
    // The check reports a missing node with its own code, while the profile request turns the same
    // situation into the generic error with code 0.
    EXPECT_TRUE(isMissing(check.error));
    ASSERT_EQ(profile.calls, 1);
    ASSERT_TRUE(profile.error);
    EXPECT_EQ(profile.error->domain, "");
    EXPECT_EQ(profile.error->code, 0);
    EXPECT_FALSE(profile.value);
    // With nothing stored locally the answer has to wait for the cloud, so it comes on the
    // delivery queue and not inside the call.
    EXPECT_EQ(profile.queue, background());
    EXPECT_FALSE(publicTable().getUserPublicById("carl"));
    // One listener for each of the details, the status and the counters.
    EXPECT_EQ(registeredFor("carl"), 3u) << "listened to all the same";

    // The node made later arrives by itself.
    events_.clear();
    setCloud("users/carl/public", {{"details", {{"userId", "carl"}, {"lastname", "Verdi"}}}});
    world_.drain();
    ASSERT_TRUE(publicTable().getUserPublicById("carl"));
    EXPECT_EQ(publicTable().getUserPublicById("carl")->details.lastname, "Verdi");
    // Only the details were written to the cloud, so the listeners for the other two parts raise
    // no event.
    EXPECT_EQ(eventNamesFor("carl"), std::vector<std::string>{MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS});
}

TEST_F(UsersPublicManager, AFailedReadAnswersCodeZeroAndAttachesNoListener) {
    PublicAnswer badId;
    // The slash makes this id more than a single key of the path, and the read ends in the generic
    // error.
    members().getUserPublic("carl/public", badId.completion());
    world_.drain();
    ASSERT_EQ(badId.calls, 1);
    EXPECT_EQ(badId.error, generic());

    // Signed out, the phone is refused by the access rules although bob's node exists. The node
    // can still be set afterwards because setCloud writes past the rules.
    ASSERT_FALSE(phone().shared<platform::cloud::AuthClient>().signOut());
    setCloud("users/bob/public", {{"details", {{"userId", "bob"}}}});
    PublicAnswer refused;
    members().getUserPublic("bob", refused.completion());
    world_.drain();
    ASSERT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.error, generic());
    // Covers both requests: a failed read leaves no listener behind, unlike a missing node, which
    // still gets three.
    EXPECT_TRUE(users().handlers().empty());
}

TEST_F(UsersPublicManager, TheAvatarRecordFollowsTheAddressesOfTheDetails) {
    struct Case {
        const char* name;
        bool stored;
        const char* image;
        const char* thumbnail;
        bool imageValid;
        bool thumbnailValid;
    };
    const Case cases[] = {
        {"first details", false, "https://p/1.jpg", "https://p/1s.jpg", false, false},
        {"same addresses", true, "https://p/1.jpg", "https://p/1s.jpg", true, true},
        {"a new picture", true, "https://p/2.jpg", "https://p/1s.jpg", false, true},
        {"a new thumbnail", true, "https://p/1.jpg", "https://p/2s.jpg", true, false},
    };
    const std::string mediaId = MyTD_Media_Manager::getUser_MediaId("bob");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeds the record again in each later case, since the save of the case before has changed
        // it. The first case has no record at all, so the save must make one.
        if (c.stored) {
            MyTD_Media media;
            media.mediaId = mediaId;
            media.media_type = "IMAGE";
            media.data_url = "https://p/1.jpg";
            media.thumbnail_url = "https://p/1s.jpg";
            // The contents make both parts valid, so an invalid part after the save was
            // invalidated by the save.
            media.setNewData(platform::bytesOf("picture"));
            media.setNewThumbnail(platform::bytesOf("thumbnail"));
            mediaTable().insertUpdateMedia(media);
        }
        MyTD_User_Public_Details details;
        details.userId = "bob";
        details.image_url = c.image;
        details.thumbnail_url = c.thumbnail;
        // The seeded record has no such time, so 4242 can only come from the details.
        details.timestamp_update = 4242;
        members().saveUserPublicDetails(details, "bob");
        const auto media = mediaTable().getMediaById(mediaId);
        ASSERT_TRUE(media);
        EXPECT_EQ(media->media_type, "IMAGE");
        EXPECT_EQ(media->data_url, c.image);
        EXPECT_EQ(media->thumbnail_url, c.thumbnail);
        EXPECT_EQ(media->timestamp_update, 4242);
        // An address that changes invalidates only its own content: going from 1.jpg to 2.jpg
        // drops the picture, while the unchanged 1s.jpg keeps the thumbnail. A newly made record
        // has addresses but no content yet.
        EXPECT_EQ(media->isDataValid(), c.imageValid);
        EXPECT_EQ(media->isThumbnailValid(), c.thumbnailValid);
        EXPECT_EQ(publicTable().getUserPublicById("bob")->details.image_url, c.image);
    }
}

TEST_F(UsersPublicManager, LocalHitsAnswerBeforeTheCallReturnsThenEachCloudQuery) {
    publicTable().insertUpdateUserPublicDetails("bob", {{"userId", "bob"}, {"lastname", "Rossi"}});
    setCloud("users_search/carl", {{"userId", "carl"},
                                   {"lastname", "rossini"},
                                   {"firstname", "carlo"},
                                   {"city", "roma"},
                                   {"specialization", ""}});
    // An empty local means that no answer may come from the phone's table: "rossini" is not part
    // of bob's "Rossi", while "Ross" is.
    struct Case {
        const char* keyword;
        std::optional<std::vector<std::string>> local;
    };
    const Case cases[] = {{"Ross", std::vector<std::string>{"bob"}}, {"rossini", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        std::vector<SearchAnswer> answers;
        bool calling = true;
        // The completion runs several times for one search, so each answer gets an entry of its
        // own. The flag is copied in before record, which derives inCall from it.
        members().getUsersWithKeyword(c.keyword, [&](const auto& ids, const auto& error) {
            answers.push_back({});
            answers.back().calling = calling;
            answers.back().record(ids, error);
        });
        // Cleared before the drain, so that answers from the cloud are noted as coming after the
        // call.
        calling = false;
        world_.drain();
        // For "Ross" there are five answers, one local and four from the cloud; for "rossini" only
        // the four.
        const size_t cloudAnswers = c.local ? answers.size() - 1 : answers.size();
        EXPECT_EQ(cloudAnswers, 4u);
        if (c.local) {
            EXPECT_TRUE(answers.front().inCall);
            EXPECT_EQ(answers.front().value, c.local);
        }
        // Which of the cloud answers holds carl is left open; one of them must list exactly him.
        // "Ross" finds the lower-case "rossini" too, so capitals in the keyword do not matter.
        bool foundCarl = false;
        for (size_t i = answers.size() - cloudAnswers; i < answers.size(); ++i) {
            EXPECT_FALSE(answers[i].inCall);
            // Search answers from the cloud come on the main queue, unlike those of a profile
            // request.
            EXPECT_EQ(answers[i].queue, mainQueue());
            if (answers[i].value) foundCarl |= answers[i].value == std::vector<std::string>{"carl"};
        }
        EXPECT_TRUE(foundCarl);
    }
}

}  // namespace
}  // namespace tandivo::test
