// A member's profile picture and thumbnail through the media cache: answered at once from a valid cached
// copy, downloaded into the cache and announced otherwise, the generic error when there is nothing to get.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/json.h"
#include "users/MyTD_User_Public_Details.h"

namespace tandivo::test {
namespace {

using platform::Bytes;

// Each test writes one member's media entry through mediaTable() and then asks the details for the
// picture. The two halves meet through the media id that getUser_MediaId derives from the user id.
class MemberPicture : public DataLayerTest {
protected:
    // NotValid leaves the entry with the address of a stored file, so a download succeeds.
    // NotValidAndGone alters that address after storing, so the download finds nothing.
    enum class Cache { None, Valid, ValidButNoPicture, NotValid, NotValidAndGone };

    // beforeReturn separates an answer given inside the call from one that comes while the world
    // drains.
    struct Answer {
        int calls = 0;
        bool beforeReturn = false;
        std::optional<platform::media::Image> image;
        std::optional<platform::Error> error;
    };

    // The member's details with their address, and the member's cache entry in the given state. The entry
    // of a valid cache holds a 3 x 2 picture, its address a 5 x 4 one, so an answer tells where it came from.
    MyTD_User_Public_Details member(const std::string& userId, const std::string& address, Cache cache,
                                    bool thumbnail) {
        MyTD_User_Public_Details details;
        details.userId = userId;
        (thumbnail ? details.thumbnail_url : details.image_url) = address;
        // Leaves before anything is stored: the details carry an address, but the media table has
        // no entry for the member.
        if (cache == Cache::None) return details;
        MyTD_Media entry;
        entry.mediaId = MyTD_Media_Manager::getUser_MediaId(userId);
        entry.media_type = "IMAGE";
        // Both references point into the half under test, so the switch fills either the picture
        // or the thumbnail and leaves the other half empty.
        std::optional<std::string>& url = thumbnail ? entry.thumbnail_url : entry.data_url;
        std::optional<Bytes>& bytes = thumbnail ? entry.thumbnail_data : entry.data;
        const std::string path = "test_marsek/users/" + userId + "/details/image/picture.jpg";
        switch (cache) {
            case Cache::Valid: bytes = png(3, 2); break;
            case Cache::ValidButNoPicture: bytes = platform::bytesOf("not a picture"); break;
            // The stored file's address goes into the cache entry, not into the details, which
            // keep the address of the case. A width of 5 therefore shows that the download
            // followed the entry.
            case Cache::NotValid: url = storeFile(path, png(5, 4)); break;
            case Cache::NotValidAndGone: url = storeFile(path, png(5, 4)) + "-gone"; break;
            case Cache::None: break;
        }
        // Bytes that are no picture are marked valid as well. The case expects them to be answered
        // at once with neither image nor error, and no download.
        const bool valid = cache == Cache::Valid || cache == Cache::ValidButNoPicture;
        if (thumbnail) {
            valid ? entry.setThumbnailValid() : entry.setThumbnailNotValid();
        } else {
            valid ? entry.setDataValid() : entry.setDataNotValid();
        }
        mediaTable().insertUpdateMedia(entry);
        return details;
    }
};

TEST_F(MemberPicture, ValidCacheAnswersAtOnceInvalidCacheDownloadsAndPostsItsEvent) {
    struct Case {
        const char* what;
        bool thumbnail;
        const char* address;
        Cache cache;
        bool beforeReturn;
        std::optional<int> imageWidth;  // none: no image
        bool error;
        bool event;
    };
    // The address counts before the cache: "NULL" and an empty address give the error although a
    // valid 3 x 2 picture is stored for the member.
    const Case cases[] = {
        {"valid cached picture", false, "https://pictures/u", Cache::Valid, true, 3, false, false},
        {"valid cached thumbnail", true, "https://pictures/u", Cache::Valid, true, 3, false, false},
        {"cached bytes that are no picture", false, "https://pictures/u", Cache::ValidButNoPicture, true,
         std::nullopt, false, false},
        {"address null in capitals", false, "NULL", Cache::Valid, true, std::nullopt, true, false},
        {"no thumbnail address", true, "", Cache::Valid, true, std::nullopt, true, false},
        {"no cache entry", false, "https://pictures/u", Cache::None, true, std::nullopt, true, false},
        {"picture not valid: downloaded", false, "https://pictures/u", Cache::NotValid, false, 5, false, true},
        {"thumbnail not valid: downloaded", true, "https://pictures/u", Cache::NotValid, false, 5, false, true},
        {"download fails", false, "https://pictures/u", Cache::NotValidAndGone, false, std::nullopt, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // A fresh user id per case gives each its own media entry, so a picture cached by one case
        // cannot answer the next.
        const std::string userId = "member" + std::to_string(index++);
        const MyTD_User_Public_Details details = member(userId, c.address, c.cache, c.thumbnail);
        std::vector<nlohmann::json> events;
        auto subscription = platform::NotificationCenter::current().addObserver(
            MyTD_EVENT_USER_UPDATED_PUBLIC_DETAILS_MEDIA,
            [&](const platform::Notification& notification) { events.push_back(notification.userInfo); });

        Answer answer;
        // The completion reads this flag by reference. It turns true once the call has come back,
        // which is how an answer during the drain is recognised.
        bool returned = false;
        auto completion = [&](const std::optional<platform::media::Image>& image,
                              const std::optional<platform::Error>& error) {
            ++answer.calls;
            answer.beforeReturn = !returned;
            answer.image = image;
            answer.error = error;
        };
        c.thumbnail ? details.getThumbnailWithCompletion(completion) : details.getImageWithCompletion(completion);
        returned = true;
        // Counted before the drain: an answer from the cache or a refusal has already arrived, a
        // download must not have.
        EXPECT_EQ(answer.calls, c.beforeReturn ? 1 : 0) << c.what;
        world_.drain();

        // Counted again after the drain, so an answer given at once must not be repeated later.
        EXPECT_EQ(answer.calls, 1) << c.what;
        EXPECT_EQ(answer.beforeReturn, c.beforeReturn) << c.what;
        EXPECT_EQ(answer.image ? std::optional<int>(answer.image->width()) : std::nullopt, c.imageWidth) << c.what;
        // An assertion rather than an expectation, because the error is dereferenced next. A
        // failure here ends the whole test, including the remaining cases.
        ASSERT_EQ(answer.error.has_value(), c.error) << c.what;
        if (c.error) {
            EXPECT_EQ(answer.error->code, 0) << c.what;
        }
        // Comparing whole lists also checks silence: without a successful download the list must
        // be empty, and with one it holds a single event carrying just the user id.
        std::vector<nlohmann::json> expectedEvents;
        if (c.event) expectedEvents.push_back({{MyTD_EVENT_USERINFO_USER_ID, userId}});
        EXPECT_EQ(events, expectedEvents) << c.what;
        // The download must have turned the entry valid, not merely handed its image to the
        // caller.
        if (c.event) {
            const auto cached = media().getMedia(MyTD_Media_Manager::getUser_MediaId(userId));
            EXPECT_TRUE(c.thumbnail ? cached->isThumbnailValid() : cached->isDataValid()) << c.what;
        }
    }
}

// The two calls take different paths: the picture has an address and is downloaded, while the
// thumbnail address is empty and leads to the error. Neither may call the empty completion.
TEST_F(MemberPicture, AnEmptyCompletionIsAllowed) {
    const MyTD_User_Public_Details details = member("u1", "https://pictures/u", Cache::NotValid, false);
    details.getImageWithCompletion({});
    details.getThumbnailWithCompletion({});
    world_.drain();
    EXPECT_TRUE(media().getMedia(MyTD_Media_Manager::getUser_MediaId("u1"))->isDataValid());
}

}  // namespace
}  // namespace tandivo::test
