// The developer's session test screen: joined with the test settings, the own picture in its square, the
// first two streams in the two views and nothing more; every failure only logged.
#include <gtest/gtest.h>

#include "live_video/MyFilesViewController.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "tests/live_video/video_test_screens_fixture.h"

namespace tandivo::test {
namespace {

class FilesScreenTest : public VideoTestScreensTest {
protected:
    std::shared_ptr<MyFilesViewController> open() {
        return stack.push([] { return platform::ui::ViewController::create<MyFilesViewController>(); });
    }
};

TEST_F(FilesScreenTest, TheFirstTwoStreamsFillTheTwoViewsAndTheRestAreNotShown) {
    fillSessionSettings();
    auto screen = open();
    VideoPeer& b = peer("b");
    VideoPeer& c = peer("c");
    robot.advance(200);
    ASSERT_TRUE(screen->publisher());
    robot.onMain([&] {
        EXPECT_EQ(screen->publisher()->view()->frame(), (platform::ui::Rect{375 - 170, 667 - 350, 150, 150}));
        EXPECT_EQ(screen->publisher()->view()->superview(), screen->view());
    });
    EXPECT_EQ(shownIn(screen->subscriber_01()), b.userId());
    EXPECT_EQ(shownIn(screen->subscriber_02()), c.userId());
    EXPECT_EQ(logLinesWith(log, "The subscirber: "), 2u);
    peer("d");
    robot.advance(200);
    EXPECT_EQ(shownIn(screen->subscriber_01()), b.userId());
    EXPECT_EQ(shownIn(screen->subscriber_02()), c.userId());
    EXPECT_FALSE(screen->subscriber());
    stack.snapshot("files-screen-two-streams.png");

    // B leaves: only logged; its view stays with the ended panel, and a later stream finds no room.
    b.releaseSession();
    VideoPeer& e = peer("e");
    robot.advance(200);
    EXPECT_EQ(logLinesWith(log, "a stream was destroyed"), 1u);
    EXPECT_EQ(shownIn(screen->subscriber_01()), "ended");
    EXPECT_EQ(shownIn(screen->subscriber_02()), c.userId());
    EXPECT_NE(shownIn(screen->subscriber_01()), e.userId());
    EXPECT_FALSE(alertShown());
    stack.snapshot("files-screen-first-left.png");
}

TEST_F(FilesScreenTest, MissingOrWrongSettingsAndAFailingPublisherAreOnlyLogged) {
    // Nothing set: nothing joins.
    auto unset = open();
    EXPECT_FALSE(unset->session());
    EXPECT_EQ(logLinesWith(log, "no video.test_project_key set"), 1u);
    robot.tapBack();

    // A token of another session: the session fails, logged with the reason only.
    fillSessionSettings();
    const std::string foreign = hub().issueToken(hub().createSessionId(), developer.userId());
    world().setSetting("video.test_token", foreign);
    auto refused = open();
    EXPECT_EQ(refused->session()->state(), platform::video::VideoSessionState::Ended);
    EXPECT_EQ(logLinesWith(log, "the session failed: "), 1u);
    EXPECT_EQ(logLinesWith(log, foreign), 0u);
    robot.tapBack();

    // The publisher fails later: logged; the streams go on arriving.
    fillSessionSettings();
    VideoPeer& b = peer("b");
    hub().failNextPublisher();
    auto screen = open();
    robot.advance(200);
    EXPECT_EQ(logLinesWith(log, "The publisher failed: "), 1u);
    EXPECT_EQ(shownIn(screen->subscriber_01()), b.userId());
    EXPECT_FALSE(alertShown());
}

TEST_F(FilesScreenTest, AReleasedScreenLeavesItsSession) {
    fillSessionSettings();
    VideoPeer& b = peer("b");
    auto screen = open();
    EXPECT_EQ(b.events().streams.size(), 1u);
    robot.onMain([&] { stack.navigation->pop(false); });
    screen.reset();
    robot.drain();
    EXPECT_TRUE(b.events().streams.empty());
}

}  // namespace
}  // namespace tandivo::test
