// Taps land where a person's finger would: hidden, transparent, disabled, covered or out-of-sight targets
// cannot be tapped (and the reason says why), and tap recognisers cancel or pass on the touch.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"
#include "tests/support/ui/view_finder.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// One button per situation, each counting its taps.
class TargetsScreen : public ViewController {
public:
    // A button gets an entry only with its first tap, so comparing the whole map also shows that
    // no other button fired.
    std::map<std::string, int> taps;

protected:
    void viewDidLoad() override {
        // Rows are 40 points apart: plain at 30, hidden at 70, transparent at 110, and so on down
        // to labelHost at 350.
        double y = 30;
        // Places a button on the current row and moves y on to the next. Inside a container the
        // button sits at 0, since the container already stands at the row's height.
        const auto button = [&](const std::string& id, const std::shared_ptr<View>& parent) {
            auto b = std::make_shared<Button>(id);
            b->setIdentifier(id);
            b->setFrame({10, parent == view() ? y : 0, 200, 30});
            // The screen owns the button through its view and the button keeps the action, so a
            // strong pointer in the action would keep the screen alive in a cycle.
            std::weak_ptr<TargetsScreen> weak = std::static_pointer_cast<TargetsScreen>(shared_from_this());
            b->addAction(ControlEvent::TouchUpInside, [weak, id] {
                if (auto self = weak.lock()) ++self->taps[id];
            });
            parent->addSubview(b);
            y += 40;
            return b;
        };
        // Takes the current row without moving y on; the button put inside does that. Each
        // container therefore needs exactly one button before the next row is started.
        const auto container = [&]() {
            auto c = std::make_shared<View>(Rect{0, y, 375, 30});
            view()->addSubview(c);
            return c;
        };
        button("plain", view());
        button("hidden", view())->setHidden(true);
        button("transparent", view())->setAlpha(0);
        button("disabled", view())->setEnabled(false);
        auto covered = button("covered", view());
        // Same frame, same parent and added later, so it lies over the whole of the button.
        auto cover = std::make_shared<View>(covered->frame());
        cover->setIdentifier("cover");
        view()->addSubview(cover);
        auto hiddenParent = container();
        // The flag is set on the parent only; the button's own stays untouched, so the reason has
        // to come from looking up through its ancestors.
        hiddenParent->setHidden(true);
        button("inHiddenParent", hiddenParent);
        auto deaf = container();
        deaf->setUserInteractionEnabled(false);
        button("inDeafParent", deaf);
        auto narrow = container();
        // The parent is 5 points wide and clips, while its button is moved to start at 20, so no
        // part of the button can be seen.
        narrow->setFrame({0, narrow->frame().minY(), 5, 30});
        narrow->setClipsToBounds(true);
        button("outsideItsParent", narrow)->setFrame({20, 0, 100, 30});
        auto label = std::make_shared<Label>("label on a button");
        auto host = button("labelHost", view());
        label->setFrame({0, 0, 100, 30});
        // The label lies inside the button, so a tap aimed at the label's text has to count for
        // labelHost.
        host->addSubview(label);
    }
};

// problem and counted exclude each other: a case has either a reason why the tap fails or a button
// that counts it.
struct HitCase {
    std::string target;    // identifier, or "#text" for the label
    std::string problem;   // part of the reason it cannot be tapped; "" when the tap lands
    std::string counted;   // the button whose action the tap fires
};
// The test log shows a case by its name, not as raw bytes.
void PrintTo(const HitCase& tested, std::ostream* out) { *out << tested.target; }

class HitTestingTest : public UiTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTestingTest, TapsLandOnlyWhereAFingerCould) {
    const HitCase& c = GetParam();
    std::shared_ptr<TargetsScreen> screen;
    onMain([&] {
        screen = ViewController::create<TargetsScreen>();
        application().mainWindow()->setRootViewController(screen);
    });
    robot.drain();
    // The "#" only marks a search by text and is cut off first: "#label on a button" looks for
    // "label on a button". Targets that cannot be tapped must still be found, or the case would
    // end before its reason is checked.
    auto target = c.target.starts_with("#") ? robot.findText(c.target.substr(1)) : robot.find(c.target);
    ASSERT_TRUE(target);
    std::string problem;
    // The reason is asked for without tapping, so it can be compared with the expected words.
    onMain([&] { problem = ViewFinder(application()).tapPoint(*target).problem; });
    if (!c.problem.empty()) {
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        // A blocked target is never tapped; the case ends with its reason.
        return;
    }
    EXPECT_EQ(problem, "");
    ASSERT_TRUE(robot.tap(target));
    EXPECT_EQ(screen->taps, (std::map<std::string, int>{{c.counted, 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Targets, HitTestingTest,
    ::testing::Values(HitCase{"plain", "", "plain"},
                      HitCase{"hidden", "is hidden", ""},
                      HitCase{"transparent", "is transparent", ""},
                      HitCase{"disabled", "is disabled", ""},
                      HitCase{"covered", "is covered by View #cover", ""},
                      HitCase{"inHiddenParent", "is inside a hidden view", ""},
                      HitCase{"inDeafParent", "is inside a view that takes no touches", ""},
                      HitCase{"outsideItsParent", "is out of sight", ""},
                      HitCase{"#label on a button", "", "labelHost"}),
    [](const ::testing::TestParamInfo<HitCase>& tested) {
        std::string name = tested.param.target;
        // Test names may hold only letters, digits and underscores, so "#label on a button"
        // becomes "labelonabutton". The cast is needed because isalnum is undefined for negative
        // char values.
        std::erase_if(name, [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); });
        return name;
    });

TEST(TapRecognizerTest, RecognisersCancelTheTouchUnlessToldNotTo_ButAControlsOwnTapWins) {
    for (const bool cancels : {true, false}) {
        SCOPED_TRACE(cancels ? "cancels touches" : "lets touches through");
        // Each round builds its own world, robot and counters, so nothing from the cancelling
        // round reaches the other.
        TestWorld other;
        UiRobot otherRobot(other, other.device("phone"));
        int recognised = 0;
        int viewTaps = 0;
        int buttonTaps = 0;
        // A view that counts the taps that reach it.
        struct Pad : View {
            // A local struct cannot capture the function's variables, so the counter is handed in
            // as a pointer.
            int* taps = nullptr;
            bool handleTap(Point) override {
                ++*taps;
                return true;
            }
        };
        otherRobot.onMain([&] {
            auto screen = ViewController::create<ViewController>();
            auto pad = std::make_shared<Pad>();
            pad->taps = &viewTaps;
            pad->setIdentifier("pad");
            pad->setFrame({0, 100, 375, 100});
            auto button = std::make_shared<Button>("button");
            button->setIdentifier("button");
            button->setFrame({0, 300, 100, 40});
            button->addAction(ControlEvent::TouchUpInside, [&] { ++buttonTaps; });
            screen->view()->addSubview(pad);
            screen->view()->addSubview(button);
            auto recognizer = std::make_shared<TapGestureRecognizer>([&] { ++recognised; });
            recognizer->setCancelsTouchesInView(cancels);
            // The recogniser sits on the view that holds both pad and button, so it is above each
            // of them and only the kind of target differs.
            screen->view()->addGestureRecognizer(recognizer);
            otherRobot.application().mainWindow()->setRootViewController(screen);
        });
        otherRobot.drain();
        ASSERT_TRUE(otherRobot.tap("pad"));
        EXPECT_EQ(recognised, 1);
        // The recogniser fires in both rounds; the setting only decides whether the pad hears of
        // the tap too.
        EXPECT_EQ(viewTaps, cancels ? 0 : 1);
        ASSERT_TRUE(otherRobot.tap("button"));
        EXPECT_EQ(buttonTaps, 1);
        // The count is still the 1 from the pad's tap: the button's tap added nothing, whichever
        // way the setting stands.
        EXPECT_EQ(recognised, 1) << "a recogniser above a control does not take the control's tap";
    }
}

}  // namespace
}  // namespace tandivo::test
