// What the keyboard tells screens as it comes, goes and moves: each way a user can make it move, on a
// phone and on a tablet, with its notifications, frames, durations and curve; and a bar that rides on the
// keyboard from the end frame it was told.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/foundation/notification_center.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "tests/support/json.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Drives the keyboard through the test robot and compares its notifications with literal texts.
// KeyboardTest::show() puts up a RidingScreen and then subscribes, turning keyboard notifications
// into short lines in notes; the parameterized cases compare those lines before and after the
// animation's time has been advanced. The RidingScreen listens for itself and moves its bar to the
// announced end frame, which a separate test compares with the keyboard's actual frame.
constexpr double kBarHeight = 45;

// A screen under a navigation bar with a field and a bar that sits on the keyboard's end frame (at the
// bottom while the keyboard ends below or beside it).
class RidingScreen : public ViewController {
public:
    std::shared_ptr<TextField> field = std::make_shared<TextField>();
    std::shared_ptr<View> bar = std::make_shared<View>();

protected:
    void viewDidLoad() override {
        field->setIdentifier("field");
        field->setFrame({20, 20, 200, 30});
        bar->setIdentifier("bar");
        bar->setBackgroundColor(Color::lightGray());
        view()->addSubview(field);
        view()->addSubview(bar);
        // The observer's closure outlives this call, so it holds the screen weakly; a strong
        // pointer would tie the screen's life to a subscription that the screen itself holds.
        std::weak_ptr<RidingScreen> weak = std::static_pointer_cast<RidingScreen>(shared_from_this());
        subscription_ = platform::Device::current().shared<platform::NotificationCenter>().addObserver(
            Keyboard::kWillChangeFrame, [weak](const platform::Notification& n) {
                if (auto self = weak.lock()) self->keyboardWillChangeFrame(n.userInfo[Keyboard::kFrameEndKey]);
            });
    }
    void viewDidLayoutSubviews() override { placeBar(); }

private:
    // The end frame comes in window coordinates while the bar is placed in this view's own;
    // unconverted, the bar would land too low by the view's offset in the window.
    void keyboardWillChangeFrame(const nlohmann::json& end) {
        const Point top = view()->convertFromWindow(Point{end["x"].get<double>(), end["y"].get<double>()});
        keyboardTop_ = top.y;
        placeBar();
    }
    // Runs after layout as well as after a keyboard move, so the bar follows a change of view
    // size. Before any keyboard news, or when the keyboard's top is at or past the view's bottom,
    // the view's height is used instead. In a view 600 high, a top of 400 gives the bar y 355 and
    // a top of 600 gives 555.
    void placeBar() {
        const double height = view()->bounds().height();
        const double y = keyboardTop_ && *keyboardTop_ < height ? *keyboardTop_ : height;
        bar->setFrame({0, y - kBarHeight, view()->bounds().width(), kBarHeight});
    }

    std::optional<double> keyboardTop_;
    platform::Subscription subscription_;
};

class KeyboardTest : public UiTest {
public:
    void show(bool tablet) {
        if (tablet) robot.useTablet();
        screen = showAsRoot<RidingScreen>(true);
        onMain([&] {
            // With no name given the observer hears other notifications too, hence the prefix
            // test. It is added after the screen is shown, so notes starts without anything posted
            // during the showing.
            subscription = device.shared<platform::NotificationCenter>().addObserver(std::nullopt, [&](const platform::Notification& n) {
                if (n.name.starts_with("Keyboard")) notes.push_back(describe(n));
            });
        });
    }
    // Cuts the fixed prefix and suffix off the name by length, so it expects a name that carries
    // both. A will-show ending at y 451 with height 216 reads "WillShow end 451+216 in 250";
    // without a duration key the text ends "at once". The curve is checked here and kept out of
    // the text.
    static std::string describe(const platform::Notification& n) {
        const auto& end = n.userInfo[Keyboard::kFrameEndKey];
        std::string text = n.name.substr(std::string("Keyboard").size());
        text.resize(text.size() - std::string("Notification").size());
        text += " end " + std::to_string(end["y"].get<int>()) + "+" + std::to_string(end["height"].get<int>());
        text += n.userInfo->contains(Keyboard::kDurationKey) ? " in " + std::to_string(n.userInfo[Keyboard::kDurationKey].get<int>())
                                                            : " at once";
        EXPECT_EQ(n.userInfo[Keyboard::kCurveKey], Keyboard::kCurve);
        return text;
    }

    std::shared_ptr<RidingScreen> screen;
    std::vector<std::string> notes;
    platform::Subscription subscription;
};

struct KeyboardCase {
    std::string name;
    bool tablet;
    std::function<void(UiRobot&)> before;  // not heard
    std::function<void(UiRobot&)> act;
    std::vector<std::string> atOnce;       // heard during act
    std::vector<std::string> afterwards;   // heard once the animation is over
    Rect frame;                            // the keyboard's frame in the end
};

class KeyboardCases : public KeyboardTest, public ::testing::WithParamInterface<KeyboardCase> {};

void focus(UiRobot& r) { EXPECT_TRUE(r.tap("field")); }

TEST_P(KeyboardCases, NotificationsFramesAndDurations) {
    const KeyboardCase& c = GetParam();
    show(c.tablet);
    if (c.before) c.before(robot);
    // Lets an animation begun by before run out, so that its late Did notifications fall to the
    // clear below and are not counted as act's.
    robot.advance(Keyboard::kAnimationMs);
    notes.clear();
    c.act(robot);
    EXPECT_EQ(notes, c.atOnce);
    notes.clear();
    robot.advance(Keyboard::kAnimationMs);
    EXPECT_EQ(notes, c.afterwards);
    onMain([&] { EXPECT_EQ(application().keyboard().frame(), c.frame); });
}

// The docked frames follow from the screen heights: 667 less 216 gives 451 on the phone, 1024 less
// 313 gives 711 on the tablet. A hidden keyboard keeps its size at y 667, just past the phone's
// bottom. Animated moves post Will at the act and Did afterwards, while the undocked move posts
// both at the act. With a hardware keyboard connected beforehand, focusing posts nothing.
INSTANTIATE_TEST_SUITE_P(
    Moves, KeyboardCases,
    ::testing::Values(
        KeyboardCase{"PhoneFocus", false, nullptr, focus, {"WillShow end 451+216 in 250", "WillChangeFrame end 451+216 in 250"},
                     {"DidShow end 451+216 in 250", "DidChangeFrame end 451+216 in 250"}, {0, 451, 375, 216}},
        KeyboardCase{"TabletFocus", true, nullptr, focus, {"WillShow end 711+313 in 250", "WillChangeFrame end 711+313 in 250"},
                     {"DidShow end 711+313 in 250", "DidChangeFrame end 711+313 in 250"}, {0, 711, 768, 313}},
        KeyboardCase{"Floating", true, focus, [](UiRobot& r) { r.floatKeyboard({200, 400, 320, 250}); },
                     {"WillChangeFrame end 400+250 in 250"}, {"DidChangeFrame end 400+250 in 250"}, {200, 400, 320, 250}},
        KeyboardCase{"UndockedMove", true, focus, [](UiRobot& r) { r.moveUndockedKeyboard({0, 500, 768, 313}); },
                     {"WillChangeFrame end 500+313 at once", "DidChangeFrame end 500+313 at once"}, {}, {0, 500, 768, 313}},
        KeyboardCase{"Docking", true, [](UiRobot& r) { focus(r), r.moveUndockedKeyboard({0, 500, 768, 313}); },
                     [](UiRobot& r) { r.dockKeyboard(); }, {"WillChangeFrame end 711+313 in 250"},
                     {"DidChangeFrame end 711+313 in 250"}, {0, 711, 768, 313}},
        KeyboardCase{"HardwareKeyboard", false, [](UiRobot& r) { r.connectHardwareKeyboard(true); }, focus, {}, {},
                     {0, 667, 375, 216}},
        KeyboardCase{"HardwareKeyboardConnectedWhileTyping", false, focus, [](UiRobot& r) { r.connectHardwareKeyboard(true); },
                     {"WillHide end 667+216 in 250", "WillChangeFrame end 667+216 in 250"},
                     {"DidHide end 667+216 in 250", "DidChangeFrame end 667+216 in 250"}, {0, 667, 375, 216}},
        KeyboardCase{"EndEditing", false, focus,
                     [](UiRobot& r) { r.onMain([&] { r.application().mainWindow()->endEditing(); }); },
                     {"WillHide end 667+216 in 250", "WillChangeFrame end 667+216 in 250"},
                     {"DidHide end 667+216 in 250", "DidChangeFrame end 667+216 in 250"}, {0, 667, 375, 216}}),
    [](const ::testing::TestParamInfo<KeyboardCase>& tested) { return tested.param.name; });

TEST_F(KeyboardTest, ABarPlacedFromTheEndFrameSitsExactlyOnTheKeyboard) {
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        show(tablet);
        ASSERT_TRUE(robot.tap("field"));
        onMain([&] {
            application().layoutNow();
            const Rect bar = screen->bar->convertToWindow(screen->bar->bounds());
            EXPECT_EQ(bar.maxY(), application().keyboard().frame().minY());
            EXPECT_EQ(bar.height(), kBarHeight);
        });
        // With editing over, the keyboard's top no longer lies above the view's bottom, so
        // placeBar() takes its other branch and the bar returns to the screen's edge.
        onMain([&] { application().mainWindow()->endEditing(); });
        robot.drain();
        onMain([&] {
            application().layoutNow();
            EXPECT_EQ(screen->bar->convertToWindow(screen->bar->bounds()).maxY(), application().screen().height);
        });
    }
}

TEST_F(KeyboardTest, MovesThatNeedAKeyboardOnScreenOrATabletAreRefused) {
    show(false);
    onMain([&] {
        Keyboard& keyboard = application().keyboard();
        EXPECT_FALSE(keyboard.userFloats({0, 100, 300, 200})) << "no keyboard shows";
        EXPECT_FALSE(keyboard.userDocks());
    });
    ASSERT_TRUE(robot.tap("field"));
    onMain([&] {
        Keyboard& keyboard = application().keyboard();
        EXPECT_FALSE(keyboard.userMovesUndocked({0, 100, 375, 216})) << "a phone's keyboard does not undock";
        EXPECT_FALSE(keyboard.userDocks()) << "already docked";
    });
    robot.advance(Keyboard::kAnimationMs);
    // The four are WillShow, WillChangeFrame, DidShow and DidChangeFrame from the tap, so the
    // refused moves posted nothing.
    EXPECT_EQ(notes.size(), 4u) << "only the keyboard's coming was heard";
}

}  // namespace
}  // namespace tandivo::test
