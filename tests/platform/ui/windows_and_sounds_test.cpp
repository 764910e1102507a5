// Windows a screen makes at a level above the main one (a banner over the status bar), hidden until
// shown, sliding on World time and taking the taps that land on them; sounds made from files and played.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/system_sound.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Shared by the button and the banner, so a banner at y 0 covers the button exactly and a tap
// there can reach only one of them.
constexpr double kBannerHeight = 60;
// Packed as 0xRRGGBB, the same form topLeftColour answers, so the two compare directly.
constexpr uint32_t kBannerColour = 0x202060;

// A screen with a button at the top, under where the banner comes down.
class UnderScreen : public ViewController {
public:
    int buttonTaps = 0;
    std::shared_ptr<Button> button = std::make_shared<Button>("Top");

protected:
    void viewDidLoad() override {
        button->setIdentifier("topButton");
        button->setFrame({0, 0, 375, kBannerHeight});
        // Needs the controller to be owned by a shared_ptr already, which holds in viewDidLoad; in
        // the constructor weak_from_this would still be empty.
        button->addAction(ControlEvent::TouchUpInside, [this] { ++buttonTaps; }, weak_from_this());
        view()->addSubview(button);
    }
};

class BannerTest : public UiTest {
public:
    void SetUp() override {
        screen = showAsRoot<UnderScreen>();
        onMain([&] {
            // Starts at y -60 with a height of 60, so its lower edge just touches the top of the
            // screen. It is also hidden until slideTo shows it.
            banner = application().makeOwnWindow({0, -kBannerHeight, 375, kBannerHeight}, Window::kLevelStatusBar + 1);
            // Placed in the window's own coordinates, so it stays at 0, 0 and moves along when the
            // window's frame is animated.
            auto content = std::make_shared<View>(Rect{0, 0, 375, kBannerHeight});
            content->setIdentifier("banner");
            content->setBackgroundColor(Color::rgb(kBannerColour));
            content->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this] { ++bannerTaps; }));
            banner->addSubview(content);
        });
    }
    // Moves the banner to y over 0.5 s; answers whether the animation finished by then.
    void slideTo(double y, bool hideAfter) {
        // The window is shown before the animation starts, or the slide in would not be seen. The
        // hiding waits for the completion, or the banner would vanish before sliding out. The
        // completion ignores its bool, so slides counts the slides that have ended, however they
        // ended.
        onMain([&] {
            banner->setHidden(false);
            Animation::animate(500, [&] { banner->setFrame({0, y, 375, kBannerHeight}); }, [this, hideAfter](bool) {
                ++slides;
                if (hideAfter) banner->setHidden(true);
            });
        });
    }
    uint32_t topLeftColour(const std::string& name) {
        // The point lies inside the banner when it is down and inside the button when it is not,
        // so one sample tells which is on top.
        const auto pixel = robot.picture(name).pixel(10, 10);
        // Alpha is dropped. For the banner 0x20, 0x20 and 0x60 become 0x200000 | 0x2000 | 0x60,
        // which is 0x202060.
        return (uint32_t(pixel.r) << 16) | (uint32_t(pixel.g) << 8) | pixel.b;
    }

    std::shared_ptr<UnderScreen> screen;
    std::shared_ptr<Window> banner;
    int bannerTaps = 0;
    int slides = 0;
};

TEST_F(BannerTest, AHiddenWindowIsNotShownAndTakesNoTaps) {
    EXPECT_FALSE(robot.exists("banner"));
    ASSERT_TRUE(robot.tap("topButton"));
    EXPECT_EQ(screen->buttonTaps, 1);
    EXPECT_EQ(bannerTaps, 0);
    EXPECT_NE(topLeftColour("banner_hidden"), kBannerColour);
}

TEST_F(BannerTest, TheBannerSlidesInOverTheScreenTakesItsTapsAndSlidesBack) {
    slideTo(0, false);
    // Stopping one millisecond short and then adding it pins the end to exactly 500 ms: the
    // completion may run neither early nor late.
    robot.advance(499);
    EXPECT_EQ(slides, 0);
    robot.advance(1);
    EXPECT_EQ(slides, 1) << "the slide takes half a second of World time";
    EXPECT_EQ(banner->frame().minY(), 0);
    EXPECT_EQ(topLeftColour("banner_over_a_screen"), kBannerColour);

    ASSERT_TRUE(robot.tap("banner"));
    EXPECT_EQ(bannerTaps, 1);
    EXPECT_EQ(screen->buttonTaps, 0) << "the screen under the banner saw nothing";
    EXPECT_NE(robot.tapProblem("topButton").find("covered"), std::string::npos);

    slideTo(-kBannerHeight, true);
    robot.advance(500);
    EXPECT_EQ(slides, 2);
    EXPECT_TRUE(banner->hidden());
    ASSERT_TRUE(robot.tap("topButton"));
    // Exactly 1: the tap the banner took earlier never reached the button, and once the banner is
    // hidden the button can be tapped again.
    EXPECT_EQ(screen->buttonTaps, 1);
}

TEST_F(BannerTest, WindowsStackByLevelWhateverTheOrderTheyWereMadeIn) {
    std::vector<int> levels;
    onMain([&] {
        // Made after the banner but at a lower level, so an order by creation would list it last.
        // The local pointer keeps this window alive while the levels are read.
        auto low = application().makeOwnWindow({0, 0, 10, 10}, Window::kLevelStatusBar);
        low->setHidden(false);
        banner->setHidden(false);
        for (const auto& window : application().windows()) levels.push_back(window->level());
    });
    EXPECT_EQ(levels, (std::vector<int>{Window::kLevelMain, Window::kLevelStatusBar, Window::kLevelStatusBar + 1}))
        << "the window nobody holds any more is gone too";
}

TEST_F(UiTest, SoundsFromFilesAreRecordedAsMadeAndPlayedAndAMissingFileIsAnError) {
    const auto file = world.folder() / "ping.caf";
    // The temporary stream closes at the end of this statement, so the contents are on disk before
    // create looks for the file.
    std::ofstream(file) << "sound";
    onMain([&] {
        auto sound = SystemSound::create(file);
        ASSERT_TRUE(sound.ok());
        (*sound.value)->play();
        (*sound.value)->play();
        const auto missing = SystemSound::create(world.folder() / "none.caf");
        EXPECT_FALSE(missing.ok());
        EXPECT_NE(missing.error->description.find("none.caf"), std::string::npos);
        // Creation is recorded only when it succeeds, so the missing file is absent here, while
        // played has one entry for each play of the same sound.
        EXPECT_EQ(SystemSound::made(), std::vector{file});
        EXPECT_EQ(SystemSound::played(), (std::vector{file, file}));
    });
}

}  // namespace
}  // namespace tandivo::test
