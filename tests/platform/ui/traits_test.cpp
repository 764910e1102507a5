// Size classes: a phone turned sideways is vertically compact, upright or on a tablet regular, and every
// view of the windows hears each change of the traits once.
#include <gtest/gtest.h>

#include "platform/ui/application.h"
#include "platform/ui/trait_collection.h"
#include "platform/ui/view_controller.h"
#include "tests/support/ui/any_orientation.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// A view that keeps the traits it was told it left, in order.
class TraitsLog : public View {
public:
    // The argument is the old collection, while traitCollection() already answers the new one
    // inside this call. Both lists grow by one entry per call, so left[i] and now[i] describe the
    // same change.
    void traitCollectionDidChange(const TraitCollection& previous) override {
        left.push_back(previous.verticalSizeClass);
        now.push_back(traitCollection().verticalSizeClass);
    }
    std::vector<SizeClass> left;
    std::vector<SizeClass> now;
};

class TraitsScreen : public ViewController {
public:
    std::shared_ptr<View> box = std::make_shared<View>();
    std::shared_ptr<TraitsLog> inner = std::make_shared<TraitsLog>();

protected:
    // Puts the log two levels below the controller's view, with a plain View between them, so a
    // change reaches it only if it is passed down the whole tree and not just to the top view.
    void viewDidLoad() override {
        box->addSubview(inner);
        view()->addSubview(box);
    }
};

TEST_F(UiTest, TurningAPhoneSidewaysMakesItVerticallyCompactAndTellsEveryView) {
    auto screen = showAsRoot<TraitsScreen>();
    EXPECT_FALSE(robot.turnDevice(Orientation::LandscapeLeft)) << "the window only takes portrait by default";
    auto turns = std::make_shared<AnyOrientation>();
    // From here the turn that was just refused is accepted; the first step below repeats it.
    onMain([&] { application().setDelegate(turns); });

    struct Step {
        Orientation orientation;
        SizeClass expected;
        // The total number of changes heard so far, not the number caused by this step.
        size_t told;
    };
    // The total goes 1, 1, 2, 2: it rises when the size class differs from the one before and
    // stays when a turn leads to the same class, even if the orientation itself is new.
    const std::vector<Step> steps = {
        {Orientation::LandscapeLeft, SizeClass::Compact, 1},
        {Orientation::LandscapeRight, SizeClass::Compact, 1},  // still sideways: nothing changed
        {Orientation::Portrait, SizeClass::Regular, 2},
        {Orientation::Portrait, SizeClass::Regular, 2},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(robot.turnDevice(step.orientation));
        onMain([&] {
            EXPECT_EQ(application().traitCollection().verticalSizeClass, step.expected);
            // The nested view is asked as well as the Application, since a view could hear of a
            // change and still answer an old value.
            EXPECT_EQ(screen->inner->traitCollection().verticalSizeClass, step.expected);
            EXPECT_EQ(screen->inner->now.size(), step.told);
        });
    }
    // Read as pairs, the four turns left two changes: Regular to Compact, then Compact to Regular.
    EXPECT_EQ(screen->inner->left, (std::vector<SizeClass>{SizeClass::Regular, SizeClass::Compact}));
    EXPECT_EQ(screen->inner->now, (std::vector<SizeClass>{SizeClass::Compact, SizeClass::Regular}));
}

TEST_F(UiTest, ATabletTurnedSidewaysStaysRegular) {
    // Comes before the screen is made, so the switch to a tablet cannot appear in the log and the
    // empty list at the end speaks of the turn alone.
    robot.useTablet();
    auto screen = showAsRoot<TraitsScreen>();
    auto turns = std::make_shared<AnyOrientation>();
    onMain([&] { application().setDelegate(turns); });
    ASSERT_TRUE(robot.turnDevice(Orientation::LandscapeLeft));
    onMain([&] { EXPECT_EQ(application().traitCollection().verticalSizeClass, SizeClass::Regular); });
    EXPECT_TRUE(screen->inner->now.empty());
}

TEST_F(UiTest, APhoneTurnedSidewaysThenMadeATabletBecomesRegularAgain) {
    auto screen = showAsRoot<TraitsScreen>();
    auto turns = std::make_shared<AnyOrientation>();
    onMain([&] { application().setDelegate(turns); });
    ASSERT_TRUE(robot.turnDevice(Orientation::LandscapeLeft));
    // No turn happens here. The device stays sideways and only its kind changes, which must be
    // enough to work out the traits again and tell the views, hence the second entry in the log.
    robot.useTablet();
    onMain([&] { EXPECT_EQ(application().traitCollection().verticalSizeClass, SizeClass::Regular); });
    EXPECT_EQ(screen->inner->now, (std::vector<SizeClass>{SizeClass::Compact, SizeClass::Regular}));
}

}  // namespace
}  // namespace tandivo::test
