// The attachment's on-demand thumbnail and file: what the media cache answers at once, and a download that
// answers on the main queue with the cache's event followed by the message's.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_Message_Media.h"
#include "platform/foundation/log.h"
#include "platform/foundation/notification_center.h"
#include "tests/core/data_layer_fixture.h"
#include "tests/support/json.h"

namespace tandivo {
namespace {

// The getters are called with message id "m1" and are expected to use the cache entry with this id
// and to announce it in both events. The text therefore has to match what the attachment code
// derives from "m1".
constexpr const char* kMediaId = "conversation_media_m1";
constexpr const char* kCachedAddress = "https://files.example/m1";

// One call of a completion. The generic error has code 0, so errorCode is optional: 0 means that
// error came, and no value means that no error came.
struct Answer {
    std::string content;  // "<width>x<height>" of a picture, "<n> bytes" of a file, "" for none
    std::optional<int64_t> errorCode;
    bool onMain = false;
};

struct Event {
    std::string name;
    nlohmann::json userInfo;
    bool onMain = false;
};

// The helpers prepare one cache entry, build the attachment that goes with it, and record each
// completion call and event together with the queue it came on. Queued work runs in
// world_.drain(), so anything recorded before a drain was answered at once.
class MyTD_Message_MediaTest : public test::DataLayerTest {
protected:
    MyTD_Media entryOfM1() const {
        MyTD_Media entry;
        entry.mediaId = kMediaId;
        entry.ownerId = userId_;
        return entry;
    }

    // The cache entry of m1 holding bytes as its file and its thumbnail, valid and under kCachedAddress.
    void cacheValid(const platform::Bytes& bytes) {
        // File and thumbnail get the same bytes, so one picture serves both getters: the thumbnail
        // reads as its size in pixels, the file as its length in bytes.
        MyTD_Media entry = entryOfM1();
        entry.data_url = entry.thumbnail_url = kCachedAddress;
        entry.data = entry.thumbnail_data = bytes;
        entry.setDataValid();
        entry.setThumbnailValid();
        mediaTable().insertUpdateMedia(entry);
    }

    // The cache entry of m1 with only the addresses: nothing downloaded yet.
    void cacheAddresses(const std::string& address) {
        // Marks both parts as not valid, which makes a getter download instead of answering from
        // the entry. Calling it again undoes an earlier download, so a second case can start with
        // nothing cached.
        MyTD_Media entry = entryOfM1();
        entry.data_url = entry.thumbnail_url = address;
        entry.setDataNotValid();
        entry.setThumbnailNotValid();
        mediaTable().insertUpdateMedia(entry);
    }

    static MyTD_Message_Media attachment(const std::string& address) {
        MyTD_Message_Media media;
        media.file_type = "IMAGE";
        media.file_url = media.thumbnail_url = address;
        return media;
    }

    // Calls the thumbnail getter; answered records what the completion got, and the result is returned.
    std::optional<platform::media::Image> thumbnail(const MyTD_Message_Media& media, std::vector<Answer>& answered) {
        // The vector is captured by reference and a download answers later, so the caller's vector
        // must live until world_.drain() has run.
        return media.getThumbnailMessageId("m1", [this, &answered](const auto& image, const auto& error) {
            answered.push_back({image ? std::to_string(image->width()) + "x" + std::to_string(image->height()) : "",
                                error ? std::optional(error->code) : std::nullopt, device_->isMainQueueCurrent()});
        });
    }

    void file(const MyTD_Message_Media& media, std::vector<Answer>& answered) {
        media.getDataMessageId("m1", [this, &answered](const auto& data, const auto& error) {
            answered.push_back({data ? std::to_string(data->size()) + " bytes" : "",
                                error ? std::optional(error->code) : std::nullopt, device_->isMainQueueCurrent()});
        });
    }

    // The two events of a download, in the order they come.
    std::vector<Event> events_;
    // The observer names no event, so the filter on the two names keeps other notifications out of
    // the counts. It is declared after events_, so the vector exists before the first call and
    // outlives the subscription.
    platform::Subscription recording_ = platform::NotificationCenter::current().addObserver(
        std::nullopt, [this](const platform::Notification& note) {
            if (note.name == MyTD_EVENT_MEDIA_DATA_DOWNLOADED || note.name == MyTD_EVENT_MESSAGE_UPDATED_MEDIA) {
                events_.push_back({note.name, note.userInfo, device_->isMainQueueCurrent()});
            }
        });
    platform::LogCapture quiet_;
};

struct AtOnceCase {
    const char* name;
    std::function<void()> cache;
    std::string address;  // the attachment's own thumbnail address
    std::string answer;   // the picture answered, "" for the generic error
};

TEST_F(MyTD_Message_MediaTest, TheThumbnailGetterAnswersCachedPicturesAndRefusalsBeforeItReturns) {
    const platform::Bytes picture = png(4, 3);
    // The cases share one store and run in order, so "no cache entry" must stay first: each later
    // case writes the entry. The two cases with a bad address keep a valid picture cached, which
    // shows that the attachment's own address is checked even when the cache could answer.
    const AtOnceCase cases[] = {
        {"no cache entry", [] {}, kCachedAddress, ""},
        {"cached and valid", [&] { cacheValid(picture); }, kCachedAddress, "4x3"},
        {"the attachment's address is \"null\"", [&] { cacheValid(picture); }, "null", ""},
        {"the attachment has no address", [&] { cacheValid(picture); }, "", ""},
        {"cached bytes that are no picture", [&] { cacheValid({'n', 'o', 'p', 'e'}); }, kCachedAddress, ""},
    };
    for (const AtOnceCase& test : cases) {
        test.cache();
        std::vector<Answer> answered;
        const auto returned = thumbnail(attachment(test.address), answered);
        ASSERT_EQ(answered.size(), 1u) << test.name << ": answered before returning";
        EXPECT_EQ(answered[0].content, test.answer) << test.name;
        // An empty expected answer stands for the generic error: "" expects code 0, while "4x3"
        // expects no error at all.
        EXPECT_EQ(answered[0].errorCode, test.answer.empty() ? std::optional<int64_t>(0) : std::nullopt) << test.name;
        EXPECT_EQ(returned.has_value(), !test.answer.empty()) << test.name;
        world_.drain();
        EXPECT_EQ(answered.size(), 1u) << test.name << ": nothing more to come";
    }
    std::vector<Answer> answered;
    // The last case left four bytes that are no picture in the entry, so the picture is cached
    // again before its length is compared.
    cacheValid(picture);
    file(attachment(kCachedAddress), answered);
    ASSERT_EQ(answered.size(), 1u) << "the cached file, at once";
    EXPECT_EQ(answered[0].content, std::to_string(picture.size()) + " bytes");
    EXPECT_TRUE(events_.empty()) << "nothing downloaded, nothing announced";
}

struct DownloadCase {
    const char* name;
    std::function<void(const MyTD_Message_Media&, std::vector<Answer>&)> get;
    std::string answer;
};

TEST_F(MyTD_Message_MediaTest, ADownloadAnswersOnTheMainQueueThenTheCacheAndTheMessageAnnounceIt) {
    const platform::Bytes picture = png(8, 6);
    const std::string address = storeFile("conversations/c1/media/thumbnail/conversation_media_m1_1.jpg", picture);
    const DownloadCase cases[] = {
        {"thumbnail", [&](const auto& media, auto& answered) { EXPECT_FALSE(thumbnail(media, answered)); }, "8x6"},
        {"file", [&](const auto& media, auto& answered) { file(media, answered); },
         std::to_string(picture.size()) + " bytes"},
    };
    for (const DownloadCase& test : cases) {
        // Each round starts with neither part downloaded and no events recorded. Without the
        // clearing, the second round would count four events instead of two.
        cacheAddresses(address);
        events_.clear();
        std::vector<Answer> answered;
        test.get(attachment(address), answered);
        EXPECT_TRUE(answered.empty()) << test.name << ": nothing cached, nothing at once";
        world_.drain();

        ASSERT_EQ(answered.size(), 1u) << test.name;
        EXPECT_EQ(answered[0].content, test.answer) << test.name;
        EXPECT_EQ(answered[0].errorCode, std::nullopt) << test.name;
        EXPECT_TRUE(answered[0].onMain) << test.name;
        const nlohmann::json mediaId = {{"MyTD_EVENT_USERINFO_MEDIA_ID", kMediaId}};
        ASSERT_EQ(events_.size(), 2u) << test.name;
        // The names are spelled out here while the recorder filters by the constants, so a changed
        // constant fails the test too.
        EXPECT_EQ(events_[0].name, "MyTD_EVENT_MEDIA_DATA_DOWNLOADED") << test.name;
        EXPECT_EQ(events_[1].name, "MyTD_EVENT_MESSAGE_UPDATED_MEDIA") << test.name;
        for (const Event& event : events_) {
            EXPECT_EQ(event.userInfo, mediaId) << test.name << " " << event.name;
            EXPECT_TRUE(event.onMain) << test.name << " " << event.name;
        }
    }
    // The file round ran last and left its bytes in the entry, so this call needs no drain to be
    // answered.
    std::vector<Answer> answered;
    file(attachment(address), answered);
    EXPECT_EQ(answered.size(), 1u) << "now cached: answered at once";
}

TEST_F(MyTD_Message_MediaTest, AFailedDownloadAnswersTheGenericErrorOnTheMainQueueAndAnnouncesNothing) {
    const std::string path = "conversations/c1/media/thumbnail/conversation_media_m1_2.jpg";
    const std::string address = storeFile(path, png(2, 2));
    // The file is stored first to get a real address and then removed, so the download has nothing
    // to fetch. The drain completes the removal before the getter is called.
    device_->shared<platform::cloud::StorageClient>().remove(path, [](const auto&) {});
    world_.drain();
    cacheAddresses(address);
    events_.clear();

    std::vector<Answer> answered;
    EXPECT_FALSE(thumbnail(attachment(address), answered));
    world_.drain();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].errorCode, 0);
    EXPECT_TRUE(answered[0].onMain);
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(media().getMedia(kMediaId)->isThumbnailValid()) << "the entry keeps its previous content";
}

}  // namespace
}  // namespace tandivo
