/*
 * Follows profile photos from upload to deletion: who may store and remove them, where they end
 * up, and which cached copies go with them. Calls run on device A's main queue, the world is
 * drained so that answers arrive, and the results are then checked through the storage client, a
 * plain download or the file names in the disk cache. Setup has to load the rules, sign A in and
 * place two groups first, because permission depends on the signed-in user and on a group's owner.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatError.h"
#include "platform/chat_backend/chat_backend_service.h"
#include "platform/cloud/storage/client.h"
#include "platform/net/url_loader.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;

class ChatProfilePhotosTest : public ChatFixture {
protected:
    void SetUp() override {
        loadChatRules();
        // Deletion goes through the backend, so a backend without an address ends the setup here
        // instead of failing later in a delete test.
        ASSERT_TRUE(world.world().shared<platform::chat_backend::ChatBackendService>().address().ok());
        signIn(a, "A");
        configureSignedIn(a, "A");
        // A is a member of both groups but owns only g1, which lets the tests tell ownership from
        // membership.
        place("apps/chat/groups/g1", {{"owner", "A"}, {"members", {{"A", 1}, {"B", 1}}}, {"name", "Ours"}});
        place("apps/chat/groups/g2", {{"owner", "B"}, {"members", {{"A", 1}, {"B", 1}}}, {"name", "Theirs"}});
    }

    struct Uploaded {
        // Tells a callback that never ran from a success, which leaves error empty too.
        bool answered = false;
        std::optional<std::string> address;
        platform::OptionalError error;
        // Stays 0 when no progress was reported, which is how a test sees that nothing was sent.
        int64_t lastSent = 0;
    };
    Uploaded upload(const std::string& profileId, const Image& photo = Image(40, 30, platform::media::Rgba{20, 160, 60, 255})) {
        auto result = std::make_shared<Uploaded>();
        onMain([&] {
            ChatManager::getInstance()->uploadProfileImage(
                photo, profileId,
                [result, this](const std::optional<std::string>& address, const platform::OptionalError& error) {
                    EXPECT_TRUE(a.isMainQueueCurrent());
                    result->answered = true;
                    result->address = address;
                    result->error = error;
                },
                [result](int64_t sent, int64_t) { result->lastSent = sent; });
        });
        world.drain();
        return *result;
    }
    // The stored object's metadata as A's storage client reads it, or the error.
    platform::Result<platform::cloud::StorageMetadata> stored(const std::string& path) {
        // Filled through a reference by the callback, so the drain has to deliver the answer
        // before this function returns; the dereference at the end relies on it too.
        std::optional<platform::Result<platform::cloud::StorageMetadata>> answer;
        onMain([&] {
            a.shared<platform::cloud::StorageClient>().metadata(
                path, [&answer](const platform::Result<platform::cloud::StorageMetadata>& metadata) { answer = metadata; });
        });
        world.drain();
        return *answer;
    }
    std::set<std::string> cachedFiles() {
        std::set<std::string> names;
        std::error_code error;
        // With the error code passed in, a folder that does not exist gives an empty range instead
        // of an exception, and so an empty set.
        for (const auto& entry : std::filesystem::directory_iterator(a.documentsFolder() / "profileImageCache", error)) {
            names.insert(entry.path().filename());
        }
        return names;
    }
    // Caches a picture under the keys of the profile's photo and thumbnail and a sized variant.
    std::set<std::string> cacheAvatarsOf(const std::string& profileId) {
        std::set<std::string> keys;
        onMain([&] {
            auto& cache = *ChatManager::getInstance()->imageCache;
            const auto photo = ChatDiskImageCache::urlAsKey(*ChatManager::profileImageURLOf(profileId));
            const auto thumb = ChatDiskImageCache::urlAsKey(*ChatManager::profileThumbImageURLOf(profileId));
            keys = {photo, thumb, ChatDiskImageCache::sizedKey(thumb, 120)};
            for (const auto& key : keys) cache.addImageToCache(std::make_shared<const Image>(2, 2), key);
        });
        // The keys double as the file names in the cache folder, so tests compare them directly
        // with cachedFiles().
        return keys;
    }
    // The outer optional says whether an answer came and the inner one holds its error: success is
    // a filled outer and an empty inner value.
    std::optional<platform::OptionalError> deleteProfileImage(const std::string& profileId) {
        auto answer = std::make_shared<std::optional<platform::OptionalError>>();
        onMain([&] {
            ChatManager::getInstance()->deleteProfileImage(profileId, [answer, this](const platform::OptionalError& error) {
                EXPECT_TRUE(a.isMainQueueCurrent());
                *answer = error;
            });
        });
        world.drain();
        return *answer;
    }
};

TEST_F(ChatProfilePhotosTest, AGroupPhotoLandsAtItsPathAndTheBuiltAddressDownloadsIt) {
    const Uploaded uploaded = upload("g1");
    ASSERT_TRUE(uploaded.answered);
    ASSERT_FALSE(uploaded.error) << uploaded.error->text();
    // The object's path is one segment of the address, so its slashes are written as %2F.
    EXPECT_EQ(uploaded.address, "https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fg1%2Fphoto.jpg?alt=media");
    EXPECT_GT(uploaded.lastSent, 0);

    const auto metadata = stored("profiles/g1/photo.jpg");
    ASSERT_TRUE(metadata.ok()) << metadata.error->text();
    EXPECT_EQ(metadata.value->contentType, "image/jpg");

    // The address carries no token: anyone, signed in or not, reads the photo through it.
    platform::Device& stranger = world.device("stranger");
    std::optional<platform::net::UrlResult> fetched;
    onMain(stranger, [&] {
        stranger.shared<platform::net::UrlLoader>().fetch({.url = *uploaded.address},
                                                          [&fetched](platform::net::UrlResult result) { fetched = result; });
    });
    world.drain();
    ASSERT_TRUE(fetched && fetched->ok()) << (fetched ? fetched->error->text() : "no answer");
    auto photo = Image::decode(fetched->body);
    ASSERT_TRUE(photo.ok());
    // The size is that of the default picture in upload, so it has survived encoding, storage and
    // decoding.
    EXPECT_EQ(photo.value->width(), 40);
    EXPECT_EQ(photo.value->height(), 30);

    // The user's own photo goes the same way.
    EXPECT_FALSE(upload("A").error);
    EXPECT_TRUE(stored("profiles/A/photo.jpg").ok());
}

TEST_F(ChatProfilePhotosTest, PhotosOfOthersAndOfGroupsOwnedByOthersAreRefusedWithNothingUploaded) {
    // Another user, a group A belongs to without owning it, and an id that names no group: each
    // gets the same error.
    for (const std::string profileId : {"B", "g2", "no-such-group"}) {
        SCOPED_TRACE(profileId);
        const Uploaded uploaded = upload(profileId);
        ASSERT_TRUE(uploaded.answered);
        ASSERT_TRUE(uploaded.error);
        EXPECT_EQ(uploaded.error->domain, kChatErrorDomain);
        EXPECT_EQ(uploaded.error->code, static_cast<int>(ChatErrorCode::PermissionDenied));
        EXPECT_FALSE(uploaded.address);
        EXPECT_EQ(uploaded.lastSent, 0);
        EXPECT_FALSE(stored("profiles/" + profileId + "/photo.jpg").ok());
    }
    // The storage rules refuse the same raw uploads.
    for (const std::string path : {"profiles/B/photo.jpg", "profiles/g2/photo.jpg"}) {
        std::optional<platform::OptionalError> refused;
        onMain([&] {
            // This goes around ChatManager, so the refusal has to come from the storage rules.
            a.shared<platform::cloud::StorageClient>().put(path, platform::bytesOf("x"), "image/jpg", {},
                                                           [&refused](const auto& result) { refused = result.error; });
        });
        world.drain();
        ASSERT_TRUE(refused);
        EXPECT_TRUE(*refused) << path;
    }
}

TEST_F(ChatProfilePhotosTest, DeletingTheOwnPhotoEmptiesItsCachedFilesAndDeletesItAtTheBackend) {
    ASSERT_FALSE(upload("A").error);
    cacheAvatarsOf("A");
    // B's files represent what must be left alone; after the deletion the folder has to hold
    // exactly these.
    const auto others = cacheAvatarsOf("B");

    const auto deleted = deleteProfileImage("A");
    ASSERT_TRUE(deleted);
    EXPECT_FALSE(*deleted) << (*deleted)->text();
    EXPECT_EQ(cachedFiles(), others);
    EXPECT_FALSE(stored("profiles/A/photo.jpg").ok());

    // Nothing is there any more: the backend's 404 comes back as an error.
    const auto again = deleteProfileImage("A");
    ASSERT_TRUE(again && *again);
    // The default of 0 makes a missing status fail the comparison.
    EXPECT_EQ((*again)->userInfo->value("status", 0), 404);
}

TEST_F(ChatProfilePhotosTest, DeletingAnotherProfilesPhotoIsRefusedAndKeepsItsFiles) {
    // A owns g1 and may upload its photo, yet deleting it is refused: owning the group is enough
    // for an upload but not for a deletion.
    const auto others = cacheAvatarsOf("g1");
    const auto refused = deleteProfileImage("g1");
    ASSERT_TRUE(refused && *refused);
    EXPECT_EQ((*refused)->code, static_cast<int>(ChatErrorCode::PermissionDenied));
    // The cached copies must outlive a refused deletion, so they may not be removed before
    // permission is settled.
    EXPECT_EQ(cachedFiles(), others);
}

}  // namespace
}  // namespace tandivo::chat::test
