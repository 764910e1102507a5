/*
 * Downloads pictures for messages on member A's device and checks both what the handler receives
 * and what lands on disk. Each test builds an image message, starts the download on the main queue
 * through download(), drains the world, and only then looks at the Answer record its handler
 * filled in. The first test fetches a picture that B really uploaded to storage; the second feeds
 * prepared replies through servePictures() and expects failures.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatImageDownloadManager.h"
#include "chat_engine/ChatImageFetch.h"
#include "chat_engine/ChatMessage.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/files.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;
using platform::ui::IndexPath;

class ChatImageDownloadTest : public ChatFixture {
protected:
    // The id "A" has to match the recipient set in imageMessage, because the recipient names the
    // folder in which mediaFile looks.
    void SetUp() override { configureSignedIn(a, "A"); }

    // An image message of B's as A's copy holds it.
    static ChatMessage imageMessage(const std::string& id, const std::string& address) {
        ChatMessage message;
        message.messageId = id;
        message.sender = "B";
        message.recipient = "A";
        message.mtype = ChatMessage::kTypeImage;
        message.setImageURL(address);
        return message;
    }
    // Spelled out by hand instead of asking the message, so a change of folder layout makes these
    // tests fail. The id "m1" gives chatConversationsMedia/A/media/m1.png.
    std::filesystem::path mediaFile(const std::string& id) {
        return a.documentsFolder() / "chatConversationsMedia" / "A" / "media" / (id + ".png");
    }

    // A count of 0 means the handler never ran, which is different from a failure: that counts 1
    // and sets error.
    struct Answer {
        int calls = 0;
        IndexPath indexPath;
        ChatImageDownloadManager::ImagePtr image;
        platform::OptionalError error;
        bool onMainQueue = false;
    };
    // Starts the download of message on manager and answers what its handler received.
    std::shared_ptr<Answer> download(ChatImageDownloadManager& manager, const ChatMessage& message, IndexPath indexPath = {0, 3}) {
        // Shared, because the handler runs after this function has returned and needs the record
        // to be alive still.
        auto answer = std::make_shared<Answer>();
        onMain([&] {
            manager.downloadImage(message, indexPath, [answer, this](IndexPath at, auto image, const platform::OptionalError& error) {
                ++answer->calls;
                answer->indexPath = at;
                answer->image = std::move(image);
                answer->error = error;
                answer->onMainQueue = a.isMainQueueCurrent();
            });
        });
        return answer;
    }
};

TEST_F(ChatImageDownloadTest, APhotoMemberBUploadedIsStoredOnAAsPngInTheMessagesMediaFolder) {
    platform::Device& b = world.device("B");
    signIn(b, "B");
    const Image photo(30, 20, platform::media::Rgba{10, 120, 200, 255});
    std::optional<std::string> address;
    onMain(b, [&] {
        auto& storage = b.shared<platform::cloud::StorageClient>();
        // JPEG goes in, so the PNG signature checked below proves that the picture was encoded
        // anew and not stored as it came.
        storage.put("images/B/m1.jpg", *photo.encodeJpeg(0.9).value, "image/jpeg", {},
                    [&](const platform::Result<platform::cloud::StorageMetadata>& stored) {
                        ASSERT_TRUE(stored.ok()) << stored.error->text();
                        storage.downloadAddress("images/B/m1.jpg", [&](const platform::Result<std::string>& url) { address = url.value; });
                    });
    });
    // The storage callbacks hold address by reference, so they must run while it is in scope.
    world.drain();
    ASSERT_TRUE(address);

    ChatImageDownloadManager manager;
    auto answer = download(manager, imageMessage("m1", *address));
    auto repeated = download(manager, imageMessage("m1", *address));  // while it downloads: nothing
    world.drain();
    // The second request for m1 came while the first was pending. Its handler is dropped: it is
    // neither queued behind the first nor told of an error.
    EXPECT_EQ(repeated->calls, 0);
    ASSERT_EQ(answer->calls, 1);
    EXPECT_TRUE(answer->onMainQueue);
    EXPECT_EQ(answer->indexPath, (IndexPath{0, 3}));
    EXPECT_FALSE(answer->error);
    ASSERT_TRUE(answer->image);
    EXPECT_EQ(answer->image->width(), 30);

    const auto stored = platform::readFile(mediaFile("m1"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::vector<uint8_t>(stored->begin(), stored->begin() + 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));
    EXPECT_EQ(Image::decode(*stored).value->width(), 30);

    // Done: the same message may be downloaded again.
    auto again = download(manager, imageMessage("m1", *address));
    world.drain();
    EXPECT_EQ(again->calls, 1);
}

TEST_F(ChatImageDownloadTest, AddressesAndDataThatAreNotAPictureEndWithAnErrorAndNoFile) {
    auto served = servePictures();
    struct Case {
        const char* name;
        std::string address;
        int status;
        platform::Bytes body;
        std::string messageId = "m1";
    };
    // The last two rows carry a valid 4 × 4 PNG, so only the status or the message id can make
    // them fail. The body over the cap is too long by a single byte.
    const std::vector<Case> cases = {
        {"file address", "file:///etc/hostname", 200, {}},
        {"over the cap", "https://pictures.test/big.png", 200, platform::Bytes(ChatImageFetch::kMaxImageBytes + 1, 'x')},
        {"text", "https://pictures.test/page.png", 200, platform::bytesOf("<html>hello</html>")},
        {"status 500", "https://pictures.test/p.png", 500, pngOf(4, 4)},
        {"id naming no file", "https://pictures.test/p.png", 200, pngOf(4, 4), ".."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        served->status = item.status;
        served->body = item.body;
        ChatImageDownloadManager manager;
        auto answer = download(manager, imageMessage(item.messageId, item.address));
        world.drain();
        ASSERT_EQ(answer->calls, 1);
        EXPECT_TRUE(answer->error);
        EXPECT_FALSE(answer->image);
        EXPECT_TRUE(answer->onMainQueue);
        EXPECT_FALSE(std::filesystem::exists(mediaFile(item.messageId)));
    }
    // Stricter than the check in each row: mediaFile("..") looks for "...png", so a picture stored
    // under some other name would pass there. No row may even create the folder.
    EXPECT_FALSE(std::filesystem::exists(a.documentsFolder() / "chatConversationsMedia" / "A" / "media"));

    // Not an address at all: nothing starts, nothing is answered.
    ChatImageDownloadManager manager;
    auto none = download(manager, imageMessage("m2", ""));
    world.drain();
    // Unlike the file address above, which is answered with an error, an empty address gives the
    // caller no signal at all.
    EXPECT_EQ(none->calls, 0);
}

}  // namespace
}  // namespace tandivo::chat::test
