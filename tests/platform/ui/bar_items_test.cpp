// The navigation bar's system Cancel item, spinner item and tinted items.
#include <gtest/gtest.h>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Gives one screen a left Cancel item and two right items, a clear-tinted "Add" and a spinner,
// then checks them as laid out in the installed bar. The fixture keeps the spinner and a tap
// counter for each action, so tests can compare the view in the bar with the one handed in and see
// that an action ran. The clear item is judged from the pixels of a screenshot as well as from its
// properties.
class BarItemsTest : public ScreenTest {
public:
    void SetUp() override {
        form = screen("Form");
        nav = navigationWith(form);
        onMain([&] {
            spinner = std::make_shared<ActivityIndicator>();
            spinner->setColor(Color::gray());
            form->navigationItem().setLeftItem(BarButtonItem::systemCancel([this] { ++cancels; }));
            BarButtonItem add{"Add", std::nullopt, "addMember", BarButtonItem::Style::Plain, false, [this] { ++adds; }};
            add.tint = Color::clear();
            form->navigationItem().setRightItems({add, BarButtonItem::spinner(spinner, "titleSpinner")});
        });
        install(nav);
    }

    std::shared_ptr<RecordingScreen> form;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<ActivityIndicator> spinner;
    int cancels = 0;
    int adds = 0;
};

TEST_F(BarItemsTest, SystemCancelIsATitledButtonThatRunsItsAction) {
    auto cancel = robot.find<Button>("cancel");
    ASSERT_TRUE(cancel);
    onMain([&] { EXPECT_EQ(cancel->currentTitle(), "Cancel"); });
    EXPECT_TRUE(robot.tap("cancel"));
    EXPECT_EQ(cancels, 1);
}

TEST_F(BarItemsTest, TheSpinnerItemShowsTheCallersIndicatorInTheBar) {
    // Compares pointers: the bar must host the caller's own indicator, so that starting and
    // stopping it later acts on the view people see.
    ASSERT_EQ(robot.find("titleSpinner"), spinner);
    onMain([&] {
        EXPECT_EQ(spinner->superview(), nav->navigationBar());
        EXPECT_EQ(spinner->frame().size, (Size{37, 37}));
        // The spinner's frame is in the bar's coordinates, as the bar is its superview, so its
        // right edge is compared with the bar's width.
        EXPECT_LE(spinner->frame().maxX(), nav->navigationBar()->frame().width());
        spinner->startAnimating();
    });
    EXPECT_FALSE(robot.find("titleSpinner")->hidden());
    onMain([&] { spinner->stopAnimating(); });
    EXPECT_TRUE(robot.find("titleSpinner")->hidden()) << "a stopped spinner hides";
}

TEST_F(BarItemsTest, AClearTintedItemKeepsItsPlaceButDrawsNothing) {
    auto add = robot.find<Button>("addMember");
    ASSERT_TRUE(add);
    Rect area;
    onMain([&] {
        EXPECT_TRUE(add->titleColor(ControlState::Disabled).isClear());
        EXPECT_GT(add->frame().width(), 0);
        area = add->convertToWindow(add->bounds());
    });
    // Every pixel under the item is the bar's own background.
    const auto shot = robot.picture("bar_items_clear_tint");
    // Frames are in points and the picture in pixels: a picture 750 wide of a screen 375 wide
    // gives 2, and an item starting at x 10 is then read from pixel 20.
    const double scale = shot.width() / application().screen().bounds().width();
    // The reference is the item's own top-left pixel, four bytes long, so the loop below checks
    // that the whole area has one colour. A title drawn anywhere in it would make some pixels
    // differ.
    const uint8_t* reference = shot.row(static_cast<int>(area.minY() * scale)) + static_cast<size_t>(area.minX() * scale) * 4;
    const std::vector<uint8_t> background(reference, reference + 4);
    int differing = 0;
    for (int y = static_cast<int>(area.minY() * scale); y < static_cast<int>(area.maxY() * scale); ++y) {
        for (int x = static_cast<int>(area.minX() * scale); x < static_cast<int>(area.maxX() * scale); ++x) {
            const uint8_t* p = shot.row(y) + static_cast<size_t>(x) * 4;
            if (!std::equal(p, p + 4, background.begin())) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tandivo::test
