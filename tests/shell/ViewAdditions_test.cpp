// The screen kit's smallest pieces: the relative-time text and the colour parser on their edge lists, the
// frame helpers, fades and the shake, the one-button alert, and the screen's progress overlay in both
// forms on World time.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/window.h"
#include "shell/ScreenProgressOverlay.h"
#include "shell/ViewAdditions.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using platform::ui::Color;
using platform::ui::View;

TEST_F(UiTest, TimeAgoCountsInTheLargestUnitPastOrFuture) {
    const struct {
        double secondsAgo;
        std::string expected;
    } cases[] = {
        {60, "60 seconds ago"},
        {61, "1 minutes ago"},
        {90, "2 minutes ago"},  // halves round away from zero
        {24 * 3600, "24 hours ago"},
        {24 * 3600 + 1, "1 days ago"},
        {360 * 86400.0, "12 months ago"},
        {390 * 86400.0, "1 years ago"},
        {3600 * 86400.0, "10 years ago"},
        {3960 * 86400.0, "1 decades ago"},
        {-5, "5 seconds ago"},
        {0, "0 seconds ago"},
    };
    onMain([&] {
        const int64_t now = device.nowMs();
        for (const auto& c : cases) {
            EXPECT_EQ(ViewAdditions::timeAgo(now - static_cast<int64_t>(c.secondsAgo * 1000)), c.expected) << c.secondsAgo;
        }
    });
}

TEST(ColorWithHexStringTest, SixDigitsAfterTheMarksElseGrey) {
    const struct {
        std::string text;
        Color expected;
    } cases[] = {
        {"#FF0000", Color::red()},
        {" 0x00ff00\n", Color::green()},
        {"#0000ff", Color::blue()},
        {"#FFF", Color::gray()},
        {"12345", Color::gray()},
        {"0X12345", Color::gray()},  // 5 characters remain after the prefix
        {"#1234567", Color::gray()},
        {"G0FF00", Color::rgb(0x00FF00)},  // a pair starting with no hexadecimal digit reads 0
        {"F0FFG0", Color::rgb(0xF0FF00)},
        {"", Color::gray()},
    };
    for (const auto& c : cases) EXPECT_EQ(ViewAdditions::colorWithHexString(c.text), c.expected) << c.text;
}

TEST_F(UiTest, FrameHelpersKeepTheRestOfTheFrame) {
    onMain([&] {
        View view(platform::ui::Rect{10, 20, 30, 40});
        ViewAdditions::setFrameX(view, 5.5f);
        ViewAdditions::setFrameDeltaY(view, -4);
        ViewAdditions::setFrameDeltaW(view, 10);
        EXPECT_EQ(view.frame(), (platform::ui::Rect{5.5, 16, 40, 40}));
        ViewAdditions::setFrameSize(view, 100, 50);
        ViewAdditions::centerViewForScreenSize(view, {375, 667});
        EXPECT_EQ(view.frame(), (platform::ui::Rect{137.5, 308.5, 100, 50}));
        ViewAdditions::setCenterDX(view, 10);
        EXPECT_EQ(ViewAdditions::cx(view), 197.5f);
        EXPECT_EQ(ViewAdditions::cy(view), 333.5f);
    });
}

TEST_F(UiTest, FadesHideAtZeroAndTheShakeRunsUntilStopped) {
    auto view = std::make_shared<View>();
    onMain([&] {
        view->setHidden(true);
        ViewAdditions::fadeToAlpha(*view, 0.5f, 0.2);
        EXPECT_FALSE(view->hidden()) << "shown before it fades in";
        EXPECT_EQ(view->alpha(), 0.5);
        ViewAdditions::fadeToAlpha(*view, 0, 0.2);
        EXPECT_FALSE(view->hidden()) << "hidden only when the fade ends";
    });
    world.advance(200);
    EXPECT_TRUE(view->hidden());

    onMain([&] {
        ViewAdditions::startShaking(*view);
        ASSERT_EQ(view->animationKeys(), (std::vector<std::string>{"iconShakeR", "iconShakeY"}));
        const auto rotation = *view->animation("iconShakeR");
        EXPECT_EQ(rotation.keyPath, "transform.rotation");
        EXPECT_DOUBLE_EQ(rotation.fromValue, M_PI / 128);
        EXPECT_TRUE(rotation.autoreverses);
        EXPECT_TRUE(std::isinf(rotation.repeatCount));
        EXPECT_EQ(view->animation("iconShakeY")->durationMs, 200);
    });
    world.advance(60'000);
    EXPECT_EQ(view->animationKeys().size(), 2u) << "endless";
    onMain([&] { ViewAdditions::stopShaking(*view); });
    EXPECT_TRUE(view->animationKeys().empty());
}

TEST_F(UiTest, TheAlertHasOneOkButtonAndReturnsAtOnce) {
    onMain([&] {
        application().mainWindow()->setRootViewController(platform::ui::ViewController::create<platform::ui::ViewController>());
        ViewAdditions::alertWithTitle("Error", platform::Error{"net", 7, "The connection was lost."});
    });
    robot.drain();
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "The connection was lost.");
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, "Ok");
    EXPECT_EQ(alert->actions()[0].style, platform::ui::AlertAction::Style::Cancel);
    ASSERT_TRUE(robot.tapAlertButton("Ok"));
    EXPECT_EQ(robot.alert(), nullptr);
}

class OverlayTest : public UiTest {
public:
    OverlayTest() {
        onMain([&] {
            screen = platform::ui::ViewController::create<platform::ui::ViewController>();
            application().mainWindow()->setRootViewController(screen);
        });
        robot.drain();
    }
    // How many overlays are on the screen, and whether the topmost one shows.
    size_t overlays() {
        size_t count = 0;
        onMain([&] {
            for (const auto& sub : screen->view()->subviews()) count += std::dynamic_pointer_cast<platform::ui::ProgressOverlay>(sub) != nullptr;
        });
        return count;
    }
    bool showing() {
        bool shown = false;
        onMain([&] {
            auto top = platform::ui::ProgressOverlay::topmostOn(*screen->view());
            shown = top && !top->hidden() && top->alpha() > 0;
        });
        return shown;
    }

    std::shared_ptr<platform::ui::ViewController> screen;
};

TEST_F(OverlayTest, ImmediateShowsAtOnceAndAHideBeforeTheTimerKeepsItHidden) {
    ScreenProgressOverlay overlay;
    onMain([&] { overlay.showHUD(*screen->view(), "Saving"); });
    EXPECT_TRUE(showing());
    EXPECT_TRUE(robot.existsText("Saving"));
    world.advance(100);
    onMain([&] { overlay.hideHUD(); });
    EXPECT_FALSE(overlay.showPending());
    world.advance(1000);
    EXPECT_FALSE(showing()) << "the cancelled timer does not bring it back";
    EXPECT_EQ(overlays(), 1u) << "hiding leaves it on the view";
}

TEST_F(OverlayTest, TwoShowsLeaveOneOverlayWithTheSecondText) {
    ScreenProgressOverlay overlay;
    onMain([&] {
        overlay.showHUD(*screen->view(), "First");
        overlay.showHUD(*screen->view(), "Second");
    });
    EXPECT_EQ(overlays(), 1u);
    EXPECT_TRUE(robot.existsText("Second"));
    EXPECT_FALSE(robot.existsText("First"));
    world.advance(100);
    onMain([&] { overlay.hideHUDWithDuration(0); });
    EXPECT_FALSE(showing()) << "0 hides without a fade";
    world.advance(1000);
    EXPECT_FALSE(showing()) << "no timer of the first show brings it back";
}

TEST_F(OverlayTest, DeferredShowsOnlyAfterItsDelay) {
    ScreenProgressOverlay overlay(ScreenProgressOverlay::Form::Deferred, "Waiting...");
    onMain([&] { overlay.showHUD(*screen->view()); });
    EXPECT_FALSE(showing());
    world.advance(100);
    onMain([&] { overlay.hideHUD(); });
    world.advance(1000);
    EXPECT_FALSE(showing()) << "an operation shorter than the delay never shows it";

    onMain([&] { overlay.showHUD(*screen->view()); });
    world.advance(300);
    EXPECT_TRUE(showing());
    EXPECT_TRUE(robot.existsText("Waiting..."));
    world.advance(200);
    onMain([&] { overlay.hideHUD(); });
    world.advance(300);
    EXPECT_FALSE(showing());
    EXPECT_EQ(overlays(), 1u) << "the deferred form keeps one overlay";
}

TEST_F(OverlayTest, HidingWhatWasNeverShownAndAScreenGoneBeforeItsTimerAreHarmless) {
    onMain([&] {
        ScreenProgressOverlay never;
        never.hideHUD();
        EXPECT_EQ(never.hud(), nullptr);
    });
    {
        // The screen owning it goes away with its show still pending.
        ScreenProgressOverlay shortLived;
        onMain([&] { shortLived.showHUD(*screen->view(), "Gone"); });
    }
    world.advance(1000);  // the timer finds its owner gone
    EXPECT_EQ(overlays(), 1u);
}

}  // namespace
}  // namespace tandivo::test
