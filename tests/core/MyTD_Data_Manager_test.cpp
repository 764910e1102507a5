/*
 * Checks how the data manager saves a picture and its thumbnail, and how it starts the
 * application's domains after a log-in. An upload first puts the new bytes in the local media
 * cache, then sends the thumbnail and after it the file, and finally adds both addresses to the
 * cached entry. The tests look at each stage by reading the cache before and after world_.drain(),
 * which runs the queued work, and by asking the storage service which files it holds. Failures are
 * produced with storage rules, a lost connection or unusable ids and paths, and end in one generic
 * error without addresses.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_Media_Manager.h"
#include "platform/foundation/log.h"
#include "tests/core/data_layer_fixture.h"

namespace tandivo::test {
namespace {

using platform::Bytes;
using M = MyTD_Media_Manager;

struct UploadAnswer {
    int calls = 0;
    std::optional<std::string> dataUrl, thumbnailUrl;
    std::optional<platform::Error> error;
};

class MyTD_Data_ManagerTest : public DataLayerTest {
protected:
    // The callback keeps a reference to answer, so the caller's object has to live until the drain
    // that delivers the answer.
    MyTD_Data_Manager::UploadCompletion answerInto(UploadAnswer& answer) {
        return [&answer](const std::optional<std::string>& dataUrl, const std::optional<std::string>& thumbnailUrl,
                         const std::optional<platform::Error>& error) {
            ++answer.calls;
            answer.dataUrl = dataUrl;
            answer.thumbnailUrl = thumbnailUrl;
            answer.error = error;
        };
    }

    // ASSERT_TRUE leaves only this helper, not the calling test, so a caller carries on with its
    // own checks after a missing error. The context names the case in each message.
    static void expectGenericError(const UploadAnswer& answer, const std::string& context) {
        EXPECT_EQ(answer.calls, 1) << context;
        ASSERT_TRUE(answer.error) << context;
        EXPECT_EQ(answer.error->domain, "") << context;
        EXPECT_EQ(answer.error->code, 0) << context;
        EXPECT_FALSE(answer.dataUrl) << context;
        EXPECT_FALSE(answer.thumbnailUrl) << context;
    }

    const Bytes file_ = Bytes(5000, 9);
    // A real picture rather than filler bytes, because the cached entry is expected to carry its
    // measured width and height, 4 and 3.
    const Bytes thumbnail_ = png(4, 3);
};

TEST_F(MyTD_Data_ManagerTest, TheLoggedUserIsTheSignedInUser) {
    EXPECT_EQ(data().getUserLoggedId(), userId_);
    // Only the device's credentials are emptied and the manager is told nothing, so the id has to
    // come from the credentials at the time of the call.
    device().credentials().set({});
    EXPECT_FALSE(data().getUserLoggedId());
}

TEST_F(MyTD_Data_ManagerTest, AnUploadOnlineStoresBothFilesAndTheirAddressesInTheCache) {
    const std::string mediaId = M::getUser_MediaId(userId_);
    const auto dataPath = M::getUser_MediaPath_Image(userId_);
    const auto thumbnailPath = M::getUser_MediaPath_Thumbnail(userId_);
    ASSERT_TRUE(dataPath && thumbnailPath);
    UploadAnswer answer;

    data().uploadSaveNewMedia(mediaId, "IMAGE", file_, thumbnail_, dataPath, thumbnailPath, answerInto(answer));
    // Read before the drain: the entry with both sets of bytes must exist as soon as the call
    // returns, so a picture can be shown while its upload is still under way.
    const auto beforeUpload = media().getMedia(mediaId);
    ASSERT_TRUE(beforeUpload) << "in the cache before any upload has finished";
    EXPECT_TRUE(beforeUpload->isDataValid() && beforeUpload->isThumbnailValid());
    world_.drain();

    EXPECT_EQ(answer.calls, 1);
    // The message is evaluated only when the assertion fails, and then answer.error holds a value
    // to dereference.
    ASSERT_FALSE(answer.error) << answer.error->text();
    ASSERT_TRUE(answer.dataUrl && answer.thumbnailUrl);
    EXPECT_TRUE(storageHasFile("test_marsek/" + *dataPath));
    EXPECT_TRUE(storageHasFile("test_marsek/" + *thumbnailPath));
    // Fetching through the returned addresses shows that each one leads to its own file and that
    // the two were not swapped.
    EXPECT_EQ(fetch(*answer.dataUrl), file_);
    EXPECT_EQ(fetch(*answer.thumbnailUrl), thumbnail_);

    const auto cached = media().getMedia(mediaId);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->ownerId, userId_);
    EXPECT_EQ(cached->media_type, "IMAGE");
    EXPECT_EQ(cached->data, file_);
    EXPECT_EQ(cached->thumbnail_data, thumbnail_);
    EXPECT_EQ(cached->data_url, answer.dataUrl);
    EXPECT_EQ(cached->thumbnail_url, answer.thumbnailUrl);
    EXPECT_TRUE(cached->isDataValid());
    EXPECT_TRUE(cached->isThumbnailValid());
    EXPECT_EQ(cached->data_size, "5 KB");
    EXPECT_EQ(cached->thumbnail_width, 4.0);
    EXPECT_EQ(cached->thumbnail_height, 3.0);
}

TEST_F(MyTD_Data_ManagerTest, AnUploadWritesOnlyItsAddressesOverWhatWasStoredDuringIt) {
    const std::string mediaId = M::getUser_MediaId(userId_);
    UploadAnswer answer;
    data().uploadSaveNewMedia(mediaId, "IMAGE", file_, thumbnail_, M::getUser_MediaPath_Image(userId_),
                              M::getUser_MediaPath_Thumbnail(userId_), answerInto(answer));
    // Before the uploads answer, the entry changes: a caption, and newer bytes marked not valid.
    MyTD_Media meanwhile;
    // This entry carries no thumbnail, and the final check expects the one from the upload to
    // remain: fields left unset here do not erase stored ones.
    meanwhile.mediaId = mediaId;
    meanwhile.caption = "at the congress";
    meanwhile.data = platform::bytesOf("newer bytes");
    meanwhile.setDataNotValid();
    mediaTable().insertUpdateMedia(meanwhile);
    world_.drain();

    ASSERT_FALSE(answer.error);
    const auto cached = media().getMedia(mediaId);
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data_url, answer.dataUrl);
    EXPECT_EQ(cached->thumbnail_url, answer.thumbnailUrl);
    EXPECT_EQ(cached->caption, "at the congress");
    // If the finished upload wrote back the entry it started with, data would be file_ again and
    // marked valid. It has to touch the two addresses alone.
    EXPECT_EQ(cached->data, platform::bytesOf("newer bytes"));
    EXPECT_FALSE(cached->isDataValid());
    EXPECT_EQ(cached->thumbnail_data, thumbnail_);
}

TEST_F(MyTD_Data_ManagerTest, AFailedUploadKeepsTheNewBytesValidWithoutAnyAddress) {
    struct Case {
        const char* name;
        const char* rules;  // storage rules; none: the Device goes offline
        bool thumbnailStored;
    };
    // The first two rule sets each allow writing just one of the two files. With the thumbnail
    // refused, the file is not stored either although its folder is open, so the thumbnail goes
    // first and its failure stops the rest. With the file refused, the thumbnail already sent
    // stays in storage.
    const Case cases[] = {
        {"thumbnail refused",
         R"({"rules": {"test_marsek": {"conversations": {"$cid": {".read": "auth != null",
             "details": {"image": {".write": "auth != null"}}}}}}})",
         false},
        {"file refused",
         R"({"rules": {"test_marsek": {"conversations": {"$cid": {".read": "auth != null",
             "details": {"thumbnail": {".write": "auth != null"}}}}}}})",
         true},
        {"offline", nullptr, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        // A picture uploaded before: its entry has addresses, a caption and older bytes.
        const std::string conversationId = "C" + std::to_string(round++);
        // Every round works in a conversation of its own, C0, C1 and C2, so files and entries left
        // by one case cannot satisfy or spoil the checks of the next.
        const std::string mediaId = M::getConversation_MediaId(conversationId);
        MyTD_Media earlier;
        earlier.mediaId = mediaId;
        earlier.caption = "holiday";
        earlier.setNewData(platform::bytesOf("older picture"));
        earlier.data_url = "https://files.example/older";
        earlier.thumbnail_url = "https://files.example/older-thumbnail";
        mediaTable().insertUpdateMedia(earlier);
        if (c.rules) {
            setStorageRules(c.rules);
        } else {
            // The rules of the previous case still allow the thumbnail, so its absence here comes
            // from the lost connection alone. The drain lets the change take effect before the
            // upload starts.
            world_.world().setReachable(device(), false);
            world_.drain();
        }
        const auto dataPath = M::getConversation_MediaPath_Image(conversationId);
        const auto thumbnailPath = M::getConversation_MediaPath_Thumbnail(conversationId);
        UploadAnswer answer;

        data().uploadSaveNewMedia(mediaId, "IMAGE", file_, thumbnail_, dataPath, thumbnailPath, answerInto(answer));
        world_.drain();

        expectGenericError(answer, c.name);
        const auto cached = media().getMedia(mediaId);
        ASSERT_TRUE(cached) << c.name;
        EXPECT_EQ(cached->data, file_) << c.name;
        EXPECT_TRUE(cached->isDataValid()) << c.name;
        EXPECT_TRUE(cached->isThumbnailValid()) << c.name;
        // A missing address and an empty one both count as gone.
        EXPECT_EQ(cached->data_url.value_or(""), "") << c.name << ": the older address is gone";
        EXPECT_EQ(cached->thumbnail_url.value_or(""), "") << c.name;
        EXPECT_EQ(cached->caption, "holiday") << c.name << ": the entry is reused";
        // The connection returns before storage is inspected, so an upload that had merely been
        // waiting for it would show up as a stored file.
        world_.world().setReachable(device(), true);
        world_.drain();
        EXPECT_FALSE(storageHasFile("test_marsek/" + *dataPath)) << c.name << ": the file is not uploaded";
        EXPECT_EQ(storageHasFile("test_marsek/" + *thumbnailPath), c.thumbnailStored) << c.name;
    }
}

TEST_F(MyTD_Data_ManagerTest, AnUnsafeIdStoresAndUploadsNothing) {
    const std::string goodId = M::getUser_MediaId(userId_);
    const auto goodPath = M::getUser_MediaPath_Image(userId_);
    struct Case {
        const char* name;
        std::string mediaId;
        std::optional<std::string> dataPath, thumbnailPath;
    };
    // The first three cases pass unusable ids through the id and path builders. The last three
    // start from good values and spoil one argument each, showing that the media id, the file path
    // and the thumbnail path are each required.
    const Case cases[] = {
        {"slash in the user id", M::getUser_MediaId("a/b"), M::getUser_MediaPath_Image("a/b"),
         M::getUser_MediaPath_Thumbnail("a/b")},
        {"dots in the message id", M::getMessage_MediaId(".."), M::getMessage_MediaPath_Data("..", "C1"),
         M::getMessage_MediaPath_Thumbnail("..", "C1")},
        {"bad conversation id", M::getMessage_MediaId("M1"), M::getMessage_MediaPath_Data("M1", "../C1"),
         M::getMessage_MediaPath_Thumbnail("M1", "../C1")},
        {"no file path", goodId, std::nullopt, goodPath},
        {"no thumbnail path", goodId, goodPath, std::nullopt},
        {"empty media id", "", goodPath, goodPath},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the check for upload lines sees only what this case
        // logged.
        platform::LogCapture log;
        UploadAnswer answer;
        data().uploadSaveNewMedia(c.mediaId, "IMAGE", file_, thumbnail_, c.dataPath, c.thumbnailPath,
                                  answerInto(answer));
        // Checked before the drain to prove the refusal is immediate; expectGenericError counts
        // again afterwards, which would catch a second answer.
        EXPECT_EQ(answer.calls, 1) << c.name << ": refused at once";
        world_.drain();
        expectGenericError(answer, c.name);
        EXPECT_FALSE(media().getMedia(c.mediaId)) << c.name << ": nothing stored";
        EXPECT_FALSE(log.contains("MyTD_NetworkManager:uploadFileAndGetUrl")) << c.name << ": nothing uploaded";
    }
}

TEST_F(MyTD_Data_ManagerTest, TheLogInStartStartsTheDomainsInOrderAndAnswersOnceOffTheMainQueue) {
    platform::LogCapture log;
    int calls = 0;
    std::optional<platform::Error> error;
    // Starts as true so that the later EXPECT_FALSE can pass only if the callback ran and recorded
    // another queue.
    bool onMain = true;

    data().initializeProfileJustLoggedIn([&](const std::optional<platform::Error>& answer) {
        ++calls;
        error = answer;
        onMain = device().isMainQueueCurrent();
    });
    EXPECT_EQ(calls, 0) << "returns at once";
    world_.drain();

    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(error);
    EXPECT_FALSE(onMain);
    const std::vector<std::string> order = {
        "MyTD_Data_Manager:initializeProfileJustLoggedIn", "MyTD_User_Logged_Manager:initialize",
        "MyTD_Invitations_Manager:initializeInvitation",   "MyTD_Conversations_Manager:initializeConversations",
        "MyTD_Sections_Manager:initializeSections",        "MyTD_Posts_Manager:initializePosts",
        "MyTD_PushManager:initializePushToken",
    };
    const auto lines = log.lines();
    auto at = lines.begin();
    for (const std::string& label : order) {
        // Each search resumes at the line where the previous label was found, so a label that
        // appears only earlier is not seen and the assertion fails. Other lines may stand in
        // between.
        at = std::find_if(at, lines.end(), [&](const std::string& line) { return line.find(label) != std::string::npos; });
        ASSERT_NE(at, lines.end()) << label << " missing or out of order";
    }
}

}  // namespace
}  // namespace tandivo::test
