/*
 * Exercises the chat engine's picture cache: fetching by address, deriving sized and circled
 * variants, and dropping a profile's pictures again. Requests go through ask(), which runs on the
 * main queue and keeps an answer given during the call apart from one that comes later;
 * world.drain() then lets a pending download finish. Files are checked by name in the device's
 * profileImageCache folder, while a second ChatDiskImageCache, whose memory starts empty, shows
 * what can be read back from disk. The request count of servePictures() tells whether a download
 * took place.
 */
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chat_engine/ChatDiskImageCache.h"
#include "platform/foundation/files.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;
using ImagePtr = ChatDiskImageCache::ImagePtr;

constexpr const char* kAvatar = "https://pictures.test/v0/b/tandivo/o/profiles%2Fu1%2Fphoto.jpg?alt=media";
// The %2F escapes count as separators just like plain slashes, and the query is not part of the
// key.
constexpr const char* kAvatarKey = "__v0_b_tandivo_o_profiles_u1_photo.jpg";

class ChatDiskImageCacheTest : public ChatFixture {
protected:
    void SetUp() override { configureSignedIn(a, "A"); }

    // The shared pointer from cacheRef() is gone once this returns, so the reference holds only as
    // long as the ChatManager keeps its imageCache.
    ChatDiskImageCache& cache() { return *cacheRef(); }
    std::shared_ptr<ChatDiskImageCache> cacheRef() {
        std::shared_ptr<ChatDiskImageCache> found;
        onMain([&] { found = ChatManager::getInstance()->imageCache; });
        return found;
    }
    std::filesystem::path folder() { return a.documentsFolder() / "profileImageCache"; }
    // With the error code overload a missing folder gives an empty range instead of throwing, so
    // "no folder" and "no files" both read as an empty set.
    std::set<std::string> files() {
        std::set<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder(), error)) names.insert(entry.path().filename());
        return names;
    }

    // What one avatar request answered: at once (in the call) or later, and whether it started a download.
    struct Asked {
        // Two levels of emptiness: an unset optional means the callback did not come at that time,
        // a set one holding null means it came without a picture.
        std::optional<ImagePtr> atOnce;
        std::optional<ImagePtr> later;
        bool started = false;
        bool onMainQueue = false;
    };
    // Returns before a download has finished, so read `later` only after world.drain(). The
    // callback shares ownership of the result and may fill it after this call.
    std::shared_ptr<Asked> ask(const std::string& address, int64_t size = 0, bool circle = false) {
        auto asked = std::make_shared<Asked>();
        onMain([&] {
            // Shared rather than a local bool because the callback can run after this block has
            // ended; it is cleared as soon as getImage returns, which sorts answers into atOnce
            // and later.
            auto inCall = std::make_shared<bool>(true);
            auto task = cache().getImage(address, size, circle, [inCall, asked, address, this](const std::string& answered, ImagePtr image) {
                EXPECT_EQ(answered, address);
                asked->onMainQueue = a.isMainQueueCurrent();
                (*inCall ? asked->atOnce : asked->later) = std::move(image);
            });
            *inCall = false;
            asked->started = task.has_value();
        });
        return asked;
    }
};

TEST_F(ChatDiskImageCacheTest, OneDownloadPerAddressThenTheSizedCircledVariantFromMemoryAndFromItsFile) {
    auto served = servePictures();
    served->body = pngOf(200, 100);

    auto first = ask(kAvatar, 80, true);
    // Asked before the queue is drained, so the first download for this address is still under
    // way.
    auto second = ask(kAvatar, 80, true);
    EXPECT_TRUE(first->started);
    EXPECT_FALSE(first->atOnce);
    // The second row gets nothing at once and starts nothing; only the first is answered by the download.
    EXPECT_FALSE(second->started);
    ASSERT_TRUE(second->atOnce);
    EXPECT_EQ(*second->atOnce, nullptr);
    world.drain();
    EXPECT_EQ(served->requests, 1);
    EXPECT_FALSE(second->later);

    ASSERT_TRUE(first->later && *first->later);
    EXPECT_TRUE(first->onMainQueue);
    // 200 × 100 fitted into 80 × 80 is 80 × 40; its circle is half the shorter side.
    const Image& avatar = **first->later;
    EXPECT_EQ(avatar.width(), 20);
    EXPECT_EQ(avatar.height(), 20);
    // The corner lies outside the circle, so it must be fully transparent.
    EXPECT_EQ(avatar.pixel(0, 0).a, 0);
    // The full-size picture is kept under the plain key beside the variant, so other sizes can be
    // made without another download.
    EXPECT_EQ(files(), (std::set<std::string>{kAvatarKey, std::string(kAvatarKey) + "_sized_80.png"}));

    // A fresh cache reads the stored variant from its file, circled although not asked to be.
    onMain([&] {
        ChatDiskImageCache fresh;
        // The variant's file name carries the size but not the circle flag, so the stored shape is
        // returned whatever the flag says.
        auto stored = fresh.getCachedImage(kAvatarKey, 80, false);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->width(), 20);
        EXPECT_EQ(stored->pixel(0, 0).a, 0);
    });

    // The next request is answered from memory at once: no file needed, no download.
    std::filesystem::remove_all(folder());
    auto third = ask(kAvatar, 80, true);
    EXPECT_FALSE(third->started);
    ASSERT_TRUE(third->atOnce && *third->atOnce);
    EXPECT_EQ(**third->atOnce, avatar);
    world.drain();
    EXPECT_EQ(served->requests, 1);
}

TEST_F(ChatDiskImageCacheTest, AMissingVariantIsMadeFromTheFullSizeFileAndStoredOnce) {
    onMain([&] { cache().addImageToCache(std::make_shared<const Image>(300, 120), "k"); });
    // The new cache has nothing in memory, so the variant can only come from the file "k".
    onMain([&] {
        ChatDiskImageCache fresh;
        EXPECT_FALSE(fresh.getCachedImage("absent", 80, true));
        auto variant = fresh.getCachedImage("k", 80, false);
        ASSERT_TRUE(variant);
        EXPECT_EQ(variant->width(), 80);
        // The longer side sets the scale: 300 becomes 80, and 120 × 80 / 300 = 32.
        EXPECT_EQ(variant->height(), 32);
    });
    EXPECT_EQ(files(), (std::set<std::string>{"k", "k_sized_80.png"}));
}

TEST_F(ChatDiskImageCacheTest, FailedOrUndecodableDownloadsAnswerNothingOnTheMainQueueAndAreNotRemembered) {
    auto served = servePictures();
    struct Case {
        const char* name;
        int status;
        std::string body;
    };
    // The first case fails by its status, the second arrives with status 200 but cannot be
    // decoded; both must end the same way.
    for (const auto& [name, status, body] : std::vector<Case>{{"404", 404, ""}, {"text", 200, "<html>not a picture</html>"}}) {
        SCOPED_TRACE(name);
        served->status = status;
        served->body = platform::bytesOf(body);
        // The counter runs on across both cases, so each compares with its own start: 0 to 2, then
        // 2 to 4.
        const int before = served->requests;
        auto asked = ask(kAvatar, 80, true);
        world.drain();
        ASSERT_TRUE(asked->later);
        EXPECT_EQ(*asked->later, nullptr);
        EXPECT_TRUE(asked->onMainQueue);
        // Over, so a later request downloads again.
        auto again = ask(kAvatar);
        EXPECT_TRUE(again->started);
        world.drain();
        EXPECT_EQ(served->requests, before + 2);
    }
    EXPECT_TRUE(files().empty());

    // Not an address at all: nothing at once, nothing started.
    auto bad = ask("no address", 80, true);
    EXPECT_FALSE(bad->started);
    ASSERT_TRUE(bad->atOnce);
    EXPECT_EQ(*bad->atOnce, nullptr);
}

TEST_F(ChatDiskImageCacheTest, KeysComeFromTheAddressPathAndAlwaysNameOneFile) {
    const std::string longName(300, 'x');
    const std::string longKey = ChatDiskImageCache::urlAsKey("https://h/v0/o/profiles%2Fab%2F" + longName);
    // Uncut, the key would have 19 + 300 = 319 characters. It is shortened to 165: 100, one more,
    // then 64.
    EXPECT_EQ(longKey.size(), 100u + 1 + 64);
    EXPECT_TRUE(longKey.starts_with("__v0_o_profiles_ab_xxx"));
    // Both names agree far beyond the first 100 characters, so the rest of the key has to tell
    // them apart.
    EXPECT_NE(longKey, ChatDiskImageCache::urlAsKey("https://h/v0/o/profiles%2Fab%2F" + longName + "y"));

    struct Case {
        std::string address, key;
    };
    // The leading slash becomes "_" and the next part is joined with another "_", hence the double
    // underscore. Empty parts, a trailing slash and the fragment add nothing: "/a//b/#top" gives
    // "__a_b".
    const std::vector<Case> cases = {
        {"https://storage.tandivo.local/v0/b/tandivo/o/profiles%2Fg1%2Fphoto.jpg?alt=media&token=t",
         "__v0_b_tandivo_o_profiles_g1_photo.jpg"},
        {"https://h/a//b/#top", "__a_b"},
        {"https://h/a%2F..%2F..%2Fx", "__a_.._.._x"},  // escaped separators stay inside the name
        {"https://h/", "_"},
        {"https://h", ""},
        {"https://h/" + std::string(190, 'k'), "__" + std::string(190, 'k')},  // ordinary keys are left as they are
    };
    for (const auto& [address, key] : cases) EXPECT_EQ(ChatDiskImageCache::urlAsKey(address), key) << address;
    EXPECT_EQ(ChatDiskImageCache::sizedKey("k", 80), "k_sized_80.png");

    // Keys that cannot name a file are not cached at all, in memory neither (they would be shared).
    onMain([&] {
        // Appended to the folder, these would name the folder itself or its parent, not a file in
        // it.
        for (const std::string key : {"", ".", ".."}) {
            cache().addImageToCache(std::make_shared<const Image>(2, 2), key);
            EXPECT_FALSE(cache().getCachedImage(key)) << key;
            EXPECT_FALSE(cache().getCachedImage(key, 80, true)) << key;
        }
    });
    EXPECT_TRUE(files().empty());

    // An address without a path has the key "": no file, no memory entry, so it is downloaded each time.
    auto served = servePictures();
    served->body = pngOf(4, 4);
    for (int i = 0; i < 2; ++i) {
        auto asked = ask("https://pictures.test");
        world.drain();
        ASSERT_TRUE(asked->later && *asked->later);
    }
    EXPECT_EQ(served->requests, 2);
    EXPECT_TRUE(files().empty());
}

TEST_F(ChatDiskImageCacheTest, DeletingAProfilesAvatarsGoesByItsKeyPrefix) {
    const auto keyOf = [](const std::optional<std::string>& address) { return ChatDiskImageCache::urlAsKey(*address); };
    std::string ab, abThumb, abc, b, abLong;
    onMain([&] {
        ab = keyOf(ChatManager::profileImageURLOf("ab"));
        abThumb = keyOf(ChatManager::profileThumbImageURLOf("ab"));
        abc = keyOf(ChatManager::profileImageURLOf("abc"));
        b = keyOf(ChatManager::profileImageURLOf("b"));
        // Long enough to be shortened, which shows that a cut key still starts with the profile's
        // prefix and is found by it.
        abLong = keyOf(ChatManager::fileURLOfProfile("ab", std::string(250, 'p')));
        for (const auto& key : {ab, ChatDiskImageCache::sizedKey(ab, 80), abThumb, abc, b, abLong}) {
            cache().addImageToCache(std::make_shared<const Image>(2, 2), key);
        }
        // Clears the disk only; the same pictures stay in memory until the separate call below.
        cache().deleteFilesFromDiskCacheOfProfile("ab");
    });
    // "abc" begins with "ab" too: the match is by prefix.
    EXPECT_EQ(files(), (std::set<std::string>{b}));
    onMain([&] {
        EXPECT_TRUE(cache().getCachedImage(ab));  // memory is left to its own operation
        cache().deleteObjectsFromMemoryCacheOfProfile("ab");
        EXPECT_FALSE(cache().getCachedImage(ab));
        EXPECT_FALSE(cache().getCachedImage(abc));
        EXPECT_TRUE(cache().getCachedImage(b));
        // Every key starts with the empty string, so this call must delete nothing; the file of
        // "b" checked below proves it.
        cache().deleteFilesFromCacheStartingWith("");  // would match everything
    });
    EXPECT_EQ(files(), (std::set<std::string>{b}));
}

TEST_F(ChatDiskImageCacheTest, UpdateProfileReplacesEveryCachedPictureOfTheProfile) {
    std::string photo, thumb;
    // Differs in size and colour from the 2 × 2 pictures it replaces, so a stale entry would show
    // up in the comparisons.
    auto fresh = std::make_shared<const Image>(6, 6, platform::media::Rgba{0, 0, 255, 255});
    onMain([&] {
        photo = ChatDiskImageCache::urlAsKey(*ChatManager::profileImageURLOf("g1"));
        thumb = ChatDiskImageCache::urlAsKey(*ChatManager::profileThumbImageURLOf("g1"));
        cache().addImageToCache(std::make_shared<const Image>(2, 2), photo);
        // Only a sized variant of the thumbnail is cached beforehand, so its full-size entry can
        // come only from updateProfile.
        cache().addImageToCache(std::make_shared<const Image>(2, 2), ChatDiskImageCache::sizedKey(thumb, 120));
        cache().updateProfile("g1", fresh);
        EXPECT_EQ(*cache().getCachedImage(photo), *fresh);
        EXPECT_EQ(*cache().getCachedImage(thumb), *fresh);
        // The old variant went; a new one is made from the new picture.
        EXPECT_EQ(cache().getCachedImage(thumb, 120, false)->pixel(0, 0), (platform::media::Rgba{0, 0, 255, 255}));
    });
    // The sized file is listed because the lookup just above made and stored it again.
    EXPECT_EQ(files(), (std::set<std::string>{photo, thumb, ChatDiskImageCache::sizedKey(thumb, 120)}));
}

}  // namespace
}  // namespace tandivo::chat::test
