/*
 * Plays videos from bytes and from a stream address, and makes still previews of movie files.
 * Bytes are first written to one fixed file in the documents folder and played from there, whereas
 * a stream plays straight from its address and leaves no file. Playback tests drain the queued
 * work before looking at the presented player; the preview tests call the holder directly and
 * present nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "messaging_ui/MyTD_Video.h"
#include "messaging_ui/MyVideoAVStreamingViewController.h"
#include "messaging_ui/MyVideoViewController.h"
#include "platform/foundation/files.h"
#include "shell/MyAppDelegate.h"
#include "tests/messaging_ui/media_viewer_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::ViewController;

class MyTD_VideoTest : public MediaViewerTest {
public:
    // The holder is gone when this returns, so the player the tests look at can rely only on the
    // copy on disk. Answers nullptr when no video player is presented.
    std::shared_ptr<MyVideoViewController> play(const platform::Bytes& bytes) {
        MyTD_Video holder;
        holder.setFromData(bytes);
        onMain([&] { holder.showVideo(*stack.root); });
        robot.drain();
        return std::dynamic_pointer_cast<MyVideoViewController>(presented());
    }
    std::filesystem::path copy() { return device.documentsFolder() / MyVideoViewController::kCopyName; }
};

TEST_F(MyTD_VideoTest, TheBytesPlayFromTheOneReusedCopyWithANewPlayerAtEachAppearance) {
    const auto first = bytesOf(makeMovie(640, 360));
    auto player = play(first);
    ASSERT_TRUE(player);
    stack.snapshot("video-player.png");
    EXPECT_EQ(player->url(), "file://" + copy().string());
    EXPECT_EQ(player->videoContentUrl(), player->url());
    EXPECT_TRUE(player->playing());
    // Baseline for the count below: one appearance, one player. Covering and uncovering the screen
    // is a second appearance and takes it to 2.
    EXPECT_EQ(player->playersStarted(), 1);
    EXPECT_EQ(platform::readFile(copy()), first);
    onMain([&] {
        EXPECT_EQ(MyAppDelegate::instance()->supportedOrientations(application(), *application().mainWindow()),
                  platform::ui::kAllButUpsideDown);
    });

    // Covered by another screen and uncovered: a new player starts.
    onMain([&] { player->present(ViewController::create<ViewController>(), false); });
    robot.drain();
    onMain([&] { player->dismiss(false); });
    robot.drain();
    EXPECT_EQ(player->playersStarted(), 2);
    EXPECT_TRUE(player->playing());

    ASSERT_TRUE(robot.tap("playerDone"));
    robot.drain();
    EXPECT_FALSE(presented());

    // The next video overwrites the same copy.
    const auto second = bytesOf(makeMovie(320, 240));
    // The second movie has another size, so its bytes differ from the first and the comparison
    // proves the copy was replaced. The folder still lists a single file.
    ASSERT_TRUE(play(second));
    EXPECT_EQ(platform::readFile(copy()), second);
    EXPECT_EQ(documents(), std::vector<std::string>{MyVideoViewController::kCopyName});
}

TEST_F(MyTD_VideoTest, WithoutBytesOrOutsideANavigationStackNothingPlays) {
    MyTD_Video empty;
    onMain([&] { empty.showVideo(*stack.root); });
    robot.drain();
    EXPECT_FALSE(presented());

    MyTD_Video holder;
    holder.setFromData(bytesOf(makeMovie(64, 64)));
    std::shared_ptr<ViewController> alone;
    // The movie is playable, but the window's root is now a bare controller with no navigation
    // stack, which is enough to stop it.
    onMain([&] {
        alone = ViewController::create<ViewController>();
        application().mainWindow()->setRootViewController(alone);
    });
    robot.drain();
    onMain([&] { holder.showVideo(*alone); });
    robot.drain();
    onMain([&] { EXPECT_FALSE(alone->presentedViewController()); });
}

TEST_F(MyTD_VideoTest, AStreamPlaysItsAddress) {
    // Static, so there is no holder and there are no bytes; the empty folder at the end confirms
    // that nothing was copied.
    onMain([&] { MyTD_Video::showVideoStreaming(*stack.root, "https://video.example.org/live.m3u8"); });
    robot.drain();
    auto player = std::dynamic_pointer_cast<MyVideoAVStreamingViewController>(presented());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->url(), "https://video.example.org/live.m3u8");
    EXPECT_TRUE(player->playing());
    EXPECT_TRUE(documents().empty());
}

TEST_F(MyTD_VideoTest, ThePreviewIsAtMost425By355WithTheTurnAppliedAndNoneForAnUnreadableFile) {
    struct Case {
        const char* name;
        std::string contents;
        int width;  // 0: no preview
        int height;
    };
    // The smaller of 425/width and 355/height is the scale, and it never enlarges. For 1920 by
    // 1080 that is 425/1920, giving 239.06, so 239. Turned a quarter the movie measures 1080 by
    // 1920, the height limits it, and 199.7 rounds to 200. For 640 by 480, 318.75 becomes 319,
    // while 320 by 240 stays as it is.
    const Case cases[] = {
        {"landscape full HD", makeMovie(1920, 1080), 425, 239},
        {"portrait, turned a quarter", makeMovie(1920, 1080, 90), 200, 355},
        {"turned half way", makeMovie(640, 480, 180), 425, 319},
        {"smaller than the limit", makeMovie(320, 240), 320, 240},
        {"empty file", "", 0, 0},
        {"no movie", "GIF89a not a movie at all", 0, 0},
        {"cut inside its header", makeMovie(640, 480).substr(0, 60), 0, 0},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder.path() / "clip.mov";
        // All cases share one path, so each must replace the file of the one before. The stream is
        // a temporary and closes here, before the preview reads the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.contents;
        MyTD_Video holder;
        auto preview = holder.getVideoThumbnail(path);
        if (c.width == 0) {
            EXPECT_FALSE(preview);
            continue;
        }
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->width(), c.width);
        EXPECT_EQ(preview->height(), c.height);
    }
    // Without a path, the holder's own file from the media library.
    const auto path = folder.path() / "library.mov";
    std::ofstream(path, std::ios::binary) << makeMovie(800, 600);
    MyTD_Video holder;
    onMain([&] { holder.setFromMediaLibrary(path); });
    EXPECT_EQ(holder.url, path.string());
    EXPECT_EQ(holder.getData(), platform::readFile(path));
    // With no path given, the holder's library file is used: 800 by 600 scaled by 425/800 gives
    // 318.75, so 319.
    auto preview = holder.getVideoThumbnail(std::nullopt);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->width(), 425);
    EXPECT_EQ(preview->height(), 319);
}

}  // namespace
}  // namespace tandivo::test
