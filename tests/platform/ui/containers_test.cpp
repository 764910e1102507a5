// The navigation bar and its real buttons, the tab bar and its badges and delegate, the bottom bar hidden
// under pushed screens, and the side menu.
#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/screen_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

using ContainersTest = ScreenTest;

// The back button is looked up before the push, after it and then tapped, because it exists only
// while there is a screen to go back to. The tap takes the stack from two screens to one.
TEST_F(ContainersTest, BarItemsAreRealButtonsAndBackPops) {
    auto list = screen("List");
    auto detail = screen("Detail");
    int saves = 0;
    onMain([&] {
        // The back button is named by the screen it leads to, not the one on top: list is titled
        // "List", yet the bar above detail reads "‹ Chats".
        list->navigationItem().setBackTitle("Chats");
        // "save" in lower case is the identifier the robot taps by. The action captures saves by
        // reference, so the counter has to outlive the tap.
        detail->navigationItem().setRightItem({"Save", std::nullopt, "save", BarButtonItem::Style::Done, true, [&] { ++saves; }});
    });
    auto nav = navigationWith(list);
    install(nav);
    EXPECT_FALSE(robot.exists("back"));
    onMain([&] { nav->push(detail, true); });
    // The push is animated, so the pending work runs out before the bar is read.
    robot.drain();
    ASSERT_TRUE(robot.find("back"));
    EXPECT_TRUE(robot.existsText("‹ Chats"));
    EXPECT_TRUE(robot.existsText("Detail"));
    ASSERT_TRUE(robot.tap("save"));
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(robot.tapBack());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_TRUE(robot.existsText("List"));
}

TEST_F(ContainersTest, AHiddenBarGivesItsSpaceToTheScreen) {
    auto only = screen("Only");
    auto nav = navigationWith(only);
    install(nav);
    // With the bar shown the screen's view begins 64 points down; once the bar is hidden it begins
    // at 0, so the same edge is checked before and after.
    onMain([&] { EXPECT_DOUBLE_EQ(only->view()->frame().minY(), 64); });
    onMain([&] { nav->setNavigationBarHidden(true, true); });
    robot.drain();
    onMain([&] { EXPECT_DOUBLE_EQ(only->view()->frame().minY(), 0); });
    // The title is searched for with its quotation marks, so the letters inside some other word of
    // the dump do not match.
    EXPECT_EQ(robot.dump().find("\"Only\""), std::string::npos) << "the title went with the bar";
}

TEST_F(ContainersTest, TheTabBarHidesUnderAScreenThatAsksAndComesBackAfterIt) {
    auto root = screen("Root");
    auto pushed = screen("Pushed");
    // The wish belongs to the pushed screen and is set before the push. Neither the navigation
    // controller nor the tab bar controller is told directly.
    onMain([&] { pushed->setHidesBottomBarWhenPushed(true); });
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<NavigationController> nav;
    // The controllers are nested: root inside nav, nav inside tabs. The push on nav therefore has
    // to reach the bar of the controller around it.
    onMain([&] {
        nav = ViewController::create<NavigationController>(root);
        tabs = ViewController::create<TabBarController>();
        tabs->setViewControllers({nav});
    });
    install(tabs);
    // The tab bar takes 49 of the 667 points, which leaves 618 for the stack. Under the pushed
    // screen the stack gets all 667, so the bar gives up its room as well as being hidden.
    onMain([&] { EXPECT_DOUBLE_EQ(nav->view()->frame().height(), 667 - 49); });
    onMain([&] { nav->push(pushed, true); });
    robot.drain();
    onMain([&] {
        EXPECT_TRUE(tabs->tabBar()->hidden());
        EXPECT_DOUBLE_EQ(nav->view()->frame().height(), 667);
    });
    ASSERT_TRUE(robot.tapBack());
    onMain([&] { EXPECT_FALSE(tabs->tabBar()->hidden()); });
}

// Notes the title of each controller the delegate is told about, in order. Repeats are kept, so a
// tap on the tab already selected shows up as one more entry.
class SelectionRecorder : public TabBarControllerDelegate {
public:
    void didSelect(TabBarController&, ViewController& c) override { selected.push_back(c.title()); }
    std::vector<std::string> selected;
};

TEST_F(ContainersTest, TabBadgesAndTheDelegateHearOnlyTheUsersTaps) {
    auto news = screen("News");
    auto chats = screen("Chats");
    auto deeper = screen("Deeper");
    auto recorder = std::make_shared<SelectionRecorder>();
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<NavigationController> chatsNav;
    onMain([&] {
        chatsNav = ViewController::create<NavigationController>(chats);
        // The recorder reads the title of the tab's own controller, which here is the navigation
        // controller and not the chats screen inside it.
        chatsNav->setTitle("Chats");
        tabs = ViewController::create<TabBarController>();
        tabs->setViewControllers({news, chatsNav});
        tabs->setDelegate(recorder);
        tabs->tabBar()->setTitleColor(Color::white(), true);
        tabs->tabBar()->setTitleColor(Color::darkGray(), false);
        chatsNav->tabBarItem().setBadgeCount(3);
        // A count of zero shows no badge at all. Badges are identified by tab position, so news
        // would have "badge0" and chatsNav has "badge1".
        news->tabBarItem().setBadgeCount(0);
    });
    install(tabs);
    EXPECT_FALSE(robot.exists("badge0"));
    ASSERT_TRUE(robot.find("badge1"));
    EXPECT_TRUE(robot.existsText("3"));
    // Setting the count back to 0 has to remove a badge that was already shown, not just leave one
    // out at the start. The selection made here leaves tab 1 selected for the taps below.
    onMain([&] {
        chatsNav->tabBarItem().setBadgeCount(0);
        tabs->setSelectedIndex(1);
    });
    robot.drain();
    EXPECT_FALSE(robot.exists("badge1"));
    EXPECT_TRUE(recorder->selected.empty()) << "selecting in code tells nobody";

    // Gives the Chats stack a second screen, so that the fall to one screen after the tap proves
    // the return to the root.
    onMain([&] { chatsNav->push(deeper, false); });
    robot.drain();
    ASSERT_TRUE(robot.tapTab(1));  // already selected: still told, and the stack goes back to its root
    EXPECT_EQ(recorder->selected, (std::vector<std::string>{"Chats"}));
    EXPECT_EQ(chatsNav->viewControllers().size(), 1u);
    ASSERT_TRUE(robot.tapTab(0));
    EXPECT_EQ(recorder->selected, (std::vector<std::string>{"Chats", "News"}));
    EXPECT_EQ(tabs->selectedIndex(), 0);
}

// The lifecycle log is taken after each step and holds only what happened since the last take, so
// every list below is complete for its step and an extra event fails it as surely as a missing
// one.
TEST_F(ContainersTest, TheSideMenuIsLoadedAtSetUpAndChoosingTheShownFrontClosesIt) {
    auto front = screen("Front");
    auto menu = screen("Menu");
    std::shared_ptr<SideMenuController> side;
    onMain([&] { side = ViewController::create<SideMenuController>(front, menu); });
    onMain([&] { application().mainWindow()->setRootViewController(side); });
    robot.drain();
    // The menu is loaded before the front but gets no appear events until it is shown.
    EXPECT_EQ(log->takeWithoutLayout(), (std::vector<std::string>{"Menu.load", "Front.load", "Front.willAppear", "Front.didAppear"}));
    onMain([&] { side->showLeft(true); });
    robot.drain();
    EXPECT_TRUE(side->menuShown());
    EXPECT_EQ(log->takeWithoutLayout(), (std::vector<std::string>{"Menu.willAppear", "Menu.didAppear"}));
    // This front is already in place, so it gets no events of its own: only the menu disappears.
    onMain([&] { side->setFront(front, true); });
    robot.drain();
    EXPECT_FALSE(side->menuShown());
    EXPECT_EQ(log->takeWithoutLayout(), (std::vector<std::string>{"Menu.willDisappear", "Menu.didDisappear"}));
    // The step before closed the menu, so it is opened again for the tap on the cover.
    onMain([&] { side->showLeft(true); });
    robot.drain();
    ASSERT_TRUE(robot.tap("sideMenuCover")) << "a tap on the uncovered front closes the menu";
    EXPECT_FALSE(side->menuShown());
}

}  // namespace
}  // namespace tandivo::test
