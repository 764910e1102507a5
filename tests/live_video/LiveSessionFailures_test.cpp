// What goes wrong in a live session: a refused token, a connect that cannot start, a publisher failing at
// once or later, subscribers failing without an alert storm.
#include <gtest/gtest.h>

#include "platform/video/video_camera.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_subscriber.h"
#include "tests/live_video/live_session_fixture.h"

namespace tandivo::test {
namespace {

using platform::video::VideoFailureTiming;

TEST_F(LiveSessionTest, ARefusedTokenAlertsAndLeavesAndAConnectThatCannotStartLetsTheMemberLeave) {
    // A token of another session: the hub refuses it, and the screen goes.
    const std::string other = hub().createSessionId();
    const std::string foreign = hub().issueToken(other, a);
    auto refused = open("a", foreign);
    EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{connectionAlert()});
    EXPECT_NE(stack->top(), refused);
    EXPECT_FALSE(overlayVisible(*robot, refused->progressOverlay()));

    // No token at all: nothing will come, so the overlay goes at once and back leaves.
    auto stuck = open("a", std::string());
    EXPECT_FALSE(overlayVisible(*robot, stuck->progressOverlay()));
    EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{connectionAlert()});
    EXPECT_EQ(stack->top(), stuck);
    ASSERT_TRUE(robot->tap("backButton"));
    EXPECT_NE(stack->top(), stuck);
    EXPECT_EQ(logLinesWith(log_, foreign), 0u);
}

TEST_F(LiveSessionTest, APhoneWithoutCameraStaysWithTheOffButtonsAndStillSeesTheOthers) {
    open("b");
    deviceOf("a").runAsMain([&] { deviceOf("a").shared<platform::video::VideoCamera>().setPresent(false); });
    auto screen = open("a");
    robot->advance(100);
    EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{connectionAlert()});
    EXPECT_EQ(logLinesWith(log_, "Unable to publish ("), 1u);
    EXPECT_FALSE(screen->publisher());
    robot->onMain([&] {
        const auto& ui = *screen->interface();
        EXPECT_TRUE(ui.my_audio_button_on->hidden());
        EXPECT_FALSE(ui.my_audio_button_off->hidden());
        EXPECT_TRUE(ui.my_video_button_on->hidden());
        EXPECT_FALSE(ui.my_video_button_off->hidden());
    });
    EXPECT_EQ(tile("a", 1, 1), (TileView{"Bruno Zanorth", b, std::nullopt}));
    // The microphone button without a publisher changes nothing.
    ASSERT_TRUE(robot->tap("my_audio_button_off"));
    robot->onMain([&] { EXPECT_FALSE(screen->interface()->my_audio_button_off->hidden()); });
}

TEST_F(LiveSessionTest, APublisherFailingLaterAlertsWhileTheOthersGoOn) {
    open("b");
    hub().failNextPublisher();
    auto screen = open("a");
    robot->advance(100);
    EXPECT_EQ(logLinesWith(log_, "The publisher failed: "), 1u);
    EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{text("strlocAlertErrorTitle") + " / " + text("strlocStreaming_PublisherError")});
    EXPECT_EQ(tile("a", 1, 1).frameName, b);
    stack->snapshot("live-session-publisher-failed.png");
}

TEST_F(LiveSessionTest, AFailingSubscriberAlertsOnceAndIsTriedAgainLater) {
    const std::string pia = text("strlocAlertErrorTitle") + " / " +
                            platform::format(text("strlocStreaming_SubscriberError"), {"Pia Bassi"});
    int round = 0;
    for (const auto timing : {VideoFailureTiming::AtOnce, VideoFailureTiming::Later}) {
        SCOPED_TRACE(timing == VideoFailureTiming::AtOnce ? "at once" : "later");
        session = hub().createSessionId();
        setGroupSession(session);
        open("a");
        // Screenless, so that A's is the only subscriber the hub can fail; stored on A's phone, which
        // names it from there when the failure comes later.
        VideoPeer& p = peer("pia" + std::to_string(++round), std::pair{"Pia", "Bassi"}, false);
        storeOnA(p.userId());
        hub().failNextSubscriber(timing);
        join(p);
        EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{pia});
        EXPECT_EQ(tile("a", 1, 1).frameName, "");
        // It fails once more at its retry: no second alert, and a longer wait.
        hub().failNextSubscriber(timing);
        robot->advance(LiveSubscriberRetry::kFirstWaitMs);
        EXPECT_TRUE(takeAlerts("a").empty());
        robot->advance(2 * LiveSubscriberRetry::kFirstWaitMs - 1);
        EXPECT_EQ(tile("a", 1, 1).frameName, "");
        robot->advance(100);
        EXPECT_EQ(tile("a", 1, 1), (TileView{"Pia Bassi", p.userId(), std::nullopt}));
        EXPECT_TRUE(takeAlerts("a").empty());
        ASSERT_TRUE(robot->tap("backButton"));
        p.releaseSession();
    }
}

TEST_F(LiveSessionTest, ASubscriberWithoutAPictureIsLetGoAndTriedAgain) {
    auto screen = open("a");
    hub().withholdNextSubscriberView();
    // Screenless, so that A's is the only subscriber; named after the stream, its user id.
    VideoPeer& p = peer("pv");
    EXPECT_EQ(takeAlerts("a"), std::vector<std::string>{text("strlocAlertErrorTitle") + " / " +
                                                        platform::format(text("strlocStreaming_SubscriberError"), {p.userId()})});
    EXPECT_EQ(screen->session()->subscriberCount(), 0u);
    robot->advance(LiveSubscriberRetry::kFirstWaitMs + 100);
    EXPECT_EQ(tile("a", 1, 1), (TileView{"", p.userId(), std::nullopt}));
    EXPECT_EQ(screen->session()->subscriberCount(), 1u);
}

TEST(LiveSubscriberRetryTest, WaitsDoubleUpToTheLongestAndAConnectionStartsOver) {
    LiveSubscriberRetry retry;
    const struct {
        bool alert;
        int64_t waitMs;
    } expected[] = {{true, 1000}, {false, 2000}, {false, 4000}, {false, 8000}, {false, 16000}, {false, 30000}, {false, 30000}};
    for (const auto& step : expected) {
        const auto failure = retry.failed("s1");
        EXPECT_EQ(failure.alert, step.alert);
        EXPECT_EQ(failure.waitMs, step.waitMs);
        EXPECT_TRUE(retry.waiting("s1"));
        retry.due("s1");
        EXPECT_FALSE(retry.waiting("s1"));
    }
    EXPECT_FALSE(retry.waiting("s2"));
    retry.connected("s1");
    EXPECT_EQ(retry.failed("s1").alert, true);
}

}  // namespace
}  // namespace tandivo::test
