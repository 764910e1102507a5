#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "chat_engine/ChatImageCache.h"
#include "tests/support/chat_fixture.h"

namespace tandivo::chat::test {
namespace {

using platform::media::Image;

class ChatImageCacheTest : public ChatFixture {
protected:
    static std::shared_ptr<const Image> picture() { return std::make_shared<const Image>(1, 1); }

    // Fills the shared cache with keys "0".."49", one millisecond apart.
    void fill() {
        for (int i = 0; i < 50; ++i) {
            onMain([&] { ChatImageCache::getSharedInstance().addImage(picture(), std::to_string(i)); });
            world.advance(1);
        }
    }
    bool holds(const std::string& key) {
        bool found = false;
        onMain([&] { found = ChatImageCache::getSharedInstance().getImage(key).has_value(); });
        return found;
    }
};

TEST_F(ChatImageCacheTest, TheFiftyFirstImageEvictsTheLeastRecentlyReadNotTheOldestAdded) {
    fill();
    // "0" is the oldest added, but read now; "1" is then the one read least recently.
    ASSERT_TRUE(holds("0"));
    world.advance(1);
    onMain([&] { ChatImageCache::getSharedInstance().addImage(picture(), "new"); });
    EXPECT_TRUE(holds("0"));
    EXPECT_FALSE(holds("1"));
    EXPECT_TRUE(holds("2"));
    EXPECT_TRUE(holds("new"));
}

TEST_F(ChatImageCacheTest, ReadsWithinOneMillisecondStillCountInTheirOrder) {
    fill();
    // Every key read at the same clock time, "0" last of all: "1" was read first, so it goes.
    for (int i = 1; i < 50; ++i) ASSERT_TRUE(holds(std::to_string(i)));
    ASSERT_TRUE(holds("0"));
    onMain([&] { ChatImageCache::getSharedInstance().addImage(picture(), "new"); });
    EXPECT_FALSE(holds("1"));
    EXPECT_TRUE(holds("0"));
}

TEST_F(ChatImageCacheTest, AnEntryRemembersWhenItWasAddedAndReadAndReplacingAKeyWhenFullStillEvicts) {
    fill();
    world.advance(100);
    std::optional<ChatImageWrapper> entry;
    onMain([&] { entry = ChatImageCache::getSharedInstance().getImage("10"); });
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->key, "10");
    EXPECT_EQ(entry->lastReadTime - entry->createdTime, 140);  // added at 10, read at 150
    ASSERT_TRUE(entry->image);

    // Re-adding a present key to a full cache evicts one entry as well ("0", read least recently).
    onMain([&] { ChatImageCache::getSharedInstance().addImage(picture(), "20"); });
    EXPECT_FALSE(holds("0"));
    EXPECT_TRUE(holds("20"));

    onMain([&] {
        ChatImageCache::getSharedInstance().deleteImage("20");
        EXPECT_FALSE(ChatImageCache::getSharedInstance().getImage("20"));
        ChatImageCache::getSharedInstance().empty();
        EXPECT_FALSE(ChatImageCache::getSharedInstance().getImage("10"));
    });
}

}  // namespace
}  // namespace tandivo::chat::test
