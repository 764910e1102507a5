// The copy/info pop-up menu: placed over its target (below it when the bars leave no room above, inside
// its view when the target reaches out), an item runs and closes, a tap elsewhere closes, the delegate
// hears each close once; the pasteboard is the Device's own.
#include <gtest/gtest.h>

#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/pasteboard.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Given to the menu as its item height and expected back as the height of the whole menu, because
// its two items stand side by side in one row.
constexpr double kItemHeight = 30;

class MenuScreen : public ViewController, public PopupMenuDelegate {
public:
    std::shared_ptr<PopupMenu> menu;
    std::string selectedText = "See you at 5";
    std::vector<std::string> log;
    int disappeared = 0;

    // Counts the closes, so a test can tell one report from two.
    void popupMenuDidDisappear(PopupMenu&) override { ++disappeared; }

protected:
    void viewDidLoad() override {
        // The screen owns the menu and the menu owns these actions. If they held the screen
        // strongly, the two would keep each other alive.
        std::weak_ptr<MenuScreen> weak = std::static_pointer_cast<MenuScreen>(shared_from_this());
        menu = std::make_shared<PopupMenu>(std::vector<PopupMenuItem>{
            {"copy", [weak] {
                 if (auto self = weak.lock()) Pasteboard::general().setString(self->selectedText);
             }},
            {"info", [weak] {
                 if (auto self = weak.lock()) self->log.push_back("info");
             }}});
        menu->setHighlightedColor(Color{0, 0.478, 1, 0.8});
        menu->setItemHeight(kItemHeight);
        menu->setDelegate(weak);
    }
};

class PopupMenuTest : public UiTest {
public:
    void SetUp() override {
        onMain([&] {
            screen = ViewController::create<MenuScreen>();
            auto navigation = ViewController::create<NavigationController>(screen);
            application().mainWindow()->setRootViewController(navigation);
            // Laid out first, so that the bar's frame is final when its bottom edge is read below.
            navigation->view()->layoutIfNeeded();
            auto bar = navigation->navigationBar();
            barsBottom = bar->convertToWindow(bar->bounds()).maxY();
            // The menu is made in viewDidLoad, so the screen's view must be loaded by now. The
            // heights tell the menu how much room the bars take from it.
            screen->menu->setBarHeights(bar->frame().height(), bar->statusBarHeight());
        });
        robot.drain();
    }
    // A rectangle of the screen's view whose top is at y in the window.
    Rect targetAt(double y, double x = 40, double width = 120) {
        Rect target;
        onMain([&] {
            const Point top = screen->view()->convertFromWindow(Point{x, y});
            target = {top.x, top.y, width, 40};
        });
        return target;
    }
    void show(Rect target) {
        onMain([&] { screen->menu->showInView(screen->view(), target, true); });
        robot.drain();
    }

    std::shared_ptr<MenuScreen> screen;
    double barsBottom = 0;
};

TEST_F(PopupMenuTest, UnderTheBarsTheMenuOpensBelowItsTargetAndCopyFillsThePasteboard) {
    // Makes sure there is a bar below the 20-point status bar; otherwise the case would test
    // nothing.
    ASSERT_GT(barsBottom, 20);
    // Four points under the bars leave no room for a 30-point menu above the target.
    const Rect target = targetAt(barsBottom + 4);
    show(target);
    ASSERT_TRUE(screen->menu->visible());
    EXPECT_TRUE(screen->menu->showsBelow());
    EXPECT_GE(screen->menu->menuFrame().minY(), target.maxY()) << "below the target, arrow between";
    EXPECT_EQ(screen->menu->menuFrame().height(), kItemHeight);
    EXPECT_NEAR(screen->menu->menuFrame().midX(), target.midX(), 0.001);
    robot.picture("popup_menu_below_the_bars");
    // The menu hangs below its target, so the arrow has to point up at it.
    EXPECT_NE(robot.dump().find("#popupMenuArrow up"), std::string::npos) << robot.dump();

    ASSERT_TRUE(robot.tapMenuItem("copy"));
    EXPECT_FALSE(screen->menu->visible());
    EXPECT_EQ(screen->disappeared, 1);
    std::optional<std::string> copied;
    onMain([&] { copied = Pasteboard::general().string(); });
    EXPECT_EQ(copied, "See you at 5");
}

TEST_F(PopupMenuTest, WithRoomAboveTheMenuOpensAboveAndATapElsewhereClosesIt) {
    // At 400 there is plenty of room between the bars and the target.
    const Rect target = targetAt(400);
    show(target);
    EXPECT_FALSE(screen->menu->showsBelow());
    EXPECT_LE(screen->menu->menuFrame().maxY(), target.minY());
    ASSERT_TRUE(robot.tapOutsideMenu());
    EXPECT_FALSE(screen->menu->visible());
    EXPECT_TRUE(screen->log.empty()) << "no item ran";
    EXPECT_EQ(screen->disappeared, 1);

    show(target);
    ASSERT_TRUE(robot.tapMenuItem("info"));
    EXPECT_EQ(screen->log, std::vector<std::string>{"info"});
    // The counter runs on from the first close, so 2 means one report for each of the two shows.
    EXPECT_EQ(screen->disappeared, 2) << "once per show";
    onMain([&] { screen->menu->dismiss(true); });
    EXPECT_EQ(screen->disappeared, 2) << "a closed menu does not close again";
}

TEST_F(PopupMenuTest, ATargetPartlyOutsideTheViewKeepsTheMenuInside) {
    struct Case {
        const char* name;
        double x;
        double width;
    };
    double viewWidth = 0;
    onMain([&] { viewWidth = screen->view()->bounds().width(); });
    // The first target runs from -200 to 30, so 30 points of it are visible; the second shows only
    // its first 10 points; the third starts 50 beyond the right edge and shows none.
    for (const Case& c : {Case{"off the left edge", -200, 230}, Case{"off the right edge", viewWidth - 10, 300},
                          Case{"wholly outside", viewWidth + 50, 40}}) {
        SCOPED_TRACE(c.name);
        show(targetAt(400, c.x, c.width));
        const Rect frame = screen->menu->menuFrame();
        EXPECT_GE(frame.minX(), 0);
        EXPECT_LE(frame.maxX(), viewWidth);
        // The tap also closes the menu, so the next round opens it afresh.
        EXPECT_TRUE(robot.tapMenuItem("info")) << "its items can be tapped";
    }
}

TEST_F(PopupMenuTest, EachDeviceHasItsOwnPasteboard) {
    auto& other = world.device("tablet");
    onMain([&] { Pasteboard::general().setString("mine"); });
    std::optional<std::string> theirs;
    // The same call to general(), but run as the tablet, reaches the tablet's pasteboard, where
    // nothing has been copied.
    other.runAsMain([&] { theirs = Pasteboard::general().string(); });
    EXPECT_FALSE(theirs);
}

}  // namespace
}  // namespace tandivo::test
