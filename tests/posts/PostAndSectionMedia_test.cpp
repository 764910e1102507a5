// The on-demand files and pictures of a post's attachment and of a section: what the media cache answers
// before the call returns, a download that answers on the main queue and is announced by the cache's event
// and then the record's own, and the refusals, each answered exactly once.
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/notification_center.h"
#include "posts/MyTD_Post_Main_Media.h"
#include "posts/MyTD_Section_Details.h"
#include "tests/posts/posts_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

using nlohmann::json;

// "<w>x<h>" of a picture, "<n> bytes" of a file, "error <code>" of an error.
using Answers = std::vector<std::string>;

// Turns an answer into text that a table can hold: a 4 by 3 picture becomes "4x3". An error wins
// over any content that comes with it, and "nothing" matches no expected answer, so a call with
// neither fails the test. The choice between bytes and picture must be made with if constexpr, as
// each type lacks the members that the other branch uses.
template <class Content>
std::string describe(const std::optional<Content>& content, const std::optional<platform::Error>& error) {
    if (error) return "error " + std::to_string(error->code);
    if (!content) return "nothing";
    if constexpr (std::is_same_v<Content, platform::Bytes>) {
        return std::to_string(content->size()) + " bytes";
    } else {
        return std::to_string(content->width()) + "x" + std::to_string(content->height());
    }
}

// One getter of one record: the cache entry it reads, how it is called with the record's address, and the
// event that announces its downloads.
struct Getter {
    const char* what;
    // Must match the ids set in attachmentAt and sectionAt: attachment a1 of post p1 is cached as
    // post_main_p1_a1, section s1 as section_details_s1.
    std::string mediaId;
    // Decides which answer is expected: the dimensions for a picture, the byte count for a file.
    bool picture;
    std::function<void(const std::string& address, Answers& answers)> call;
    std::string event;
    // Carries the record's own id, such as a1, and not the id of the cache entry.
    json userInfo;
};

// Content has to be named by the caller, since it cannot be deduced from answers. The callback
// holds a reference, so the Answers object must live until the queues are drained.
template <class Content>
auto recordInto(Answers& answers) {
    return [&answers](const std::optional<Content>& content, const std::optional<platform::Error>& error) {
        answers.push_back(describe(content, error));
    };
}

// File and thumbnail share the one address, so the same table row serves both getters.
MyTD_Post_Main_Media attachmentAt(const std::string& address) {
    MyTD_Post_Main_Media media;
    media.mediaId = "a1";
    media.file_url = media.thumbnail_url = address;
    return media;
}

MyTD_Section_Details sectionAt(const std::string& address) {
    MyTD_Section_Details details;
    details.sectionId = "s1";
    details.image_url = details.thumbnail_url = address;
    return details;
}

// These two must stay above kGetters, which copies them: objects at namespace scope in one file
// are initialised in the order of their definitions.
const json kAttachmentInfo = {{"MyTD_EVENT_USERINFO_MEDIA_ID", "a1"}};
const json kSectionInfo = {{"MyTD_EVENT_USERINFO_SECTION_ID", "s1"}};

// The getters come in pairs that share a cache entry, so content left by the first would answer
// the second; the tests therefore set the entry anew before each getter. Every record is a
// temporary that is gone once the call returns, so a download answers after its record has been
// destroyed.
const Getter kGetters[] = {
    {"post file", "post_main_p1_a1", false,
     [](const std::string& address, Answers& answers) {
         attachmentAt(address).getDataForPost("p1", recordInto<platform::Bytes>(answers));
     },
     "MyTD_EVENT_POST_UPDATED_MAIN_MEDIA", kAttachmentInfo},
    {"post thumbnail", "post_main_p1_a1", true,
     [](const std::string& address, Answers& answers) {
         attachmentAt(address).getThumbnailForPost("p1", recordInto<platform::media::Image>(answers));
     },
     "MyTD_EVENT_POST_UPDATED_MAIN_MEDIA", kAttachmentInfo},
    {"section image", "section_details_s1", true,
     [](const std::string& address, Answers& answers) {
         sectionAt(address).getImageWithCompletion(recordInto<platform::media::Image>(answers));
     },
     "MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA", kSectionInfo},
    {"section thumbnail", "section_details_s1", true,
     [](const std::string& address, Answers& answers) {
         sectionAt(address).getThumbnailWithCompletion(recordInto<platform::media::Image>(answers));
     },
     "MyTD_EVENT_SECTIONS_UPDATED_DETAILS_MEDIA", kSectionInfo},
};

// Adds a recorder of all MyTD_EVENT_ notifications to the posts fixture, so that a test can check
// both what was announced and that nothing was.
class PostAndSectionMediaTest : public test::PostsTest {
protected:
    struct Event {
        std::string name;
        json userInfo;
        bool onMain = false;
    };

    // Deletes and saves under the database lock, so the entry is gone from the store before the
    // next getter looks for it.
    void uncache(const std::string& mediaId) {
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        MyTandivo::coreDataManager().deleteEntity(mediaTable().getDBMediaById(mediaId));
        MyTandivo::coreDataManager().saveWithCompletion([] {});
    }

    std::vector<Event> events_;
    // Declared after events_, which it writes to: members are destroyed in reverse order, so the
    // subscription goes before the vector does.
    platform::Subscription recording_ = platform::NotificationCenter::current().addObserver(
        std::nullopt, [this](const platform::Notification& note) {
            if (note.name.rfind("MyTD_EVENT_", 0) == 0) {
                // The queue has to be noted during delivery, as it can no longer be told when the
                // test looks at the event.
                events_.push_back({note.name, note.userInfo, device_->isMainQueueCurrent()});
            }
        });
};

// Runs every getter against every row. The answer is compared before the drain, which proves that
// it came within the call, and counted again afterwards, which proves that no second one followed.
TEST_F(PostAndSectionMediaTest, CachedContentAndRefusalsAnswerOnceBeforeTheCallReturns) {
    const platform::Bytes picture = png(4, 3);
    const platform::Bytes text = platform::bytesOf("not a picture");
    struct Case {
        const char* what;
        std::optional<platform::Bytes> cached;  // none: no cache entry
        std::string address;
        std::string file;     // the file getter's answer
        std::string picture;  // the picture getters' answer
    };
    // In the rows with "NULL" or no address the cache still holds a valid picture, so the record's
    // address alone causes the refusal. Cached text is a good answer for the file getter, but an
    // error for the picture getters, which cannot decode it.
    const Case cases[] = {
        {"valid cache", picture, "https://files/x", std::to_string(picture.size()) + " bytes", "4x3"},
        {"address \"NULL\"", picture, "NULL", "error 0", "error 0"},
        {"no address", picture, "", "error 0", "error 0"},
        {"no cache entry", std::nullopt, "https://files/x", "error 0", "error 0"},
        {"cached bytes that are no picture", text, "https://files/x", std::to_string(text.size()) + " bytes",
         "error 0"},
    };
    for (const Getter& getter : kGetters) {
        for (const Case& c : cases) {
            if (c.cached) {
                // The entry keeps the same address in every row; only the address given to the
                // record varies.
                cache(getter.mediaId, "https://files/x", *c.cached);
            } else {
                uncache(getter.mediaId);
            }
            // Filling the cache may itself announce something, so recording starts afresh right
            // before the call.
            events_.clear();
            Answers answers;
            getter.call(c.address, answers);
            EXPECT_EQ(answers, Answers{getter.picture ? c.picture : c.file}) << getter.what << ", " << c.what;
            world_.drain();
            EXPECT_EQ(answers.size(), 1u) << getter.what << ", " << c.what << ": nothing more comes";
            EXPECT_TRUE(events_.empty()) << getter.what << ", " << c.what << ": nothing downloaded, nothing announced";
        }
    }
}

TEST_F(PostAndSectionMediaTest, AStaleEntryDownloadsOnceThenAnswersAndAnnouncesTheRecordsOwnId) {
    const platform::Bytes picture = png(8, 6);
    const std::string address = storeFile("test_marsek/posts/p1/media/a1.jpg", picture);
    for (const Getter& getter : kGetters) {
        // An entry with an address but no content forces a download. Without this reset the post
        // thumbnail would be answered from the file that the getter before it had just downloaded.
        cache(getter.mediaId, address, std::nullopt);
        events_.clear();
        Answers answers;
        getter.call(address, answers);
        EXPECT_TRUE(answers.empty()) << getter.what << ": nothing cached, nothing at once";
        world_.drain();

        const std::string expected = getter.picture ? "8x6" : std::to_string(picture.size()) + " bytes";
        EXPECT_EQ(answers, Answers{expected}) << getter.what;
        // The cache announces first, under its entry's id such as post_main_p1_a1; the record
        // follows with its own id, a1. The order matters to this check, and only the second event
        // is required to be on the main queue.
        ASSERT_EQ(events_.size(), 2u) << getter.what;
        EXPECT_EQ(events_[0].name, "MyTD_EVENT_MEDIA_DATA_DOWNLOADED") << getter.what;
        EXPECT_EQ(events_[0].userInfo, (json{{"MyTD_EVENT_USERINFO_MEDIA_ID", getter.mediaId}})) << getter.what;
        EXPECT_EQ(events_[1].name, getter.event) << getter.what;
        EXPECT_EQ(events_[1].userInfo, getter.userInfo) << getter.what;
        EXPECT_TRUE(events_[1].onMain) << getter.what;

        // The same call now finds the downloaded content: it answers before the drain, and no
        // event follows because nothing is fetched.
        events_.clear();
        answers.clear();
        getter.call(address, answers);
        EXPECT_EQ(answers, Answers{expected}) << getter.what << ": now cached, answered at once";
        world_.drain();
        EXPECT_TRUE(events_.empty()) << getter.what;
    }
}

TEST_F(PostAndSectionMediaTest, AFailedOrImpossibleDownloadAnswersTheGenericErrorAndAnnouncesNothing) {
    const std::string path = "test_marsek/posts/p1/media/gone.jpg";
    const std::string gone = storeFile(path, png(2, 2));
    // Stored first and then removed, so that the address is well formed but leads to no file. The
    // drain below completes the removal before any getter runs.
    device_->shared<platform::cloud::StorageClient>().remove(path, [](const auto&) {});
    const std::string text = storeFile("test_marsek/posts/p1/media/text.jpg", platform::bytesOf("not a picture"));
    world_.drain();
    struct Case {
        const char* what;
        std::string cachedAddress;  // the cache entry's own address
        bool picturesOnly;          // the file getter takes any bytes
    };
    // Three different points of failure: the fetch, the lookup of the address in the cache entry,
    // and the decoding of what was fetched.
    const Case cases[] = {
        {"the file is gone", gone, false},
        {"the cache entry has no address although the record has one", "", false},
        {"the downloaded bytes are no picture", text, true},
    };
    for (const Getter& getter : kGetters) {
        for (const Case& c : cases) {
            // For the file getter the text would be a successful download, so that row applies to
            // the three picture getters only.
            if (c.picturesOnly && !getter.picture) continue;
            cache(getter.mediaId, c.cachedAddress, std::nullopt);
            events_.clear();
            Answers answers;
            // With an empty address in the cache entry the record still gets a non-empty one, so
            // the error stems from the entry and not from the record.
            getter.call(c.cachedAddress.empty() ? gone : c.cachedAddress, answers);
            world_.drain();
            EXPECT_EQ(answers, Answers{"error 0"}) << getter.what << ", " << c.what;
            // Only the record's own event is ruled out. The cache may still announce its download,
            // since in the row with the text the bytes do arrive and merely fail to decode.
            for (const Event& event : events_) {
                EXPECT_NE(event.name, getter.event) << getter.what << ", " << c.what;
            }
        }
    }
}

}  // namespace
}  // namespace tandivo
