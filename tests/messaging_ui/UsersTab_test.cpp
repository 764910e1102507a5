// The users tab as the roots host it: no menu button in tab-bar mode; in side-menu mode the button, which
// opens the menu, and its dot while the total badge is above 0, following the counters' announcements.
#include <memory>

#include <gtest/gtest.h>

#include "messaging_ui/MyContactsViewController.h"
#include "messaging_ui/MyUsersViewController.h"
#include "messaging_ui/MyContactSearchViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/ui/navigation_controller.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/table_view.h"
#include "tests/shell/root_fixture.h"

namespace tandivo::test {
namespace {

class UsersTabTest : public LaunchTest {
protected:
    std::shared_ptr<MyContactsViewController> usersTab() {
        std::shared_ptr<MyContactsViewController> shown;
        robot().onMain([&] {
            if (auto tabs = tabBar()) shown = tabs->screens().usersViewController;
            if (container()) shown = MyLateralMenuViewController::instance()->screens().usersViewController;
        });
        return shown;
    }
    // The side-menu root with a member logged in and the stand-in counters, the users entry chosen from the
    // menu the news screen's button opened.
    std::shared_ptr<StandInCounters> usersTabInSideMenu() {
        launchSideMenuLoggedIn("ana@example.com");
        auto counters = standInCounters();
        auto shown = menu();
        EXPECT_TRUE(robot().tap("menuButton"));
        EXPECT_TRUE(robot().tapRow(shown->tableView(), {MyLateralMenuViewController::kEntryUsers, 0}));
        return counters;
    }
    // Whether the menu button and its dot show.
    std::pair<bool, bool> menuButtonAndDot(const std::shared_ptr<MyContactsViewController>& tab) {
        std::pair<bool, bool> shown;
        robot().onMain([&] {
            shown = {!tab->header()->buttonLeft()->hidden(), !tab->header()->badgeLateralMenu()->hidden()};
        });
        return shown;
    }
};

TEST_F(UsersTabTest, InTabBarModeNeitherTheMenuButtonNorItsDotShows) {
    launchLoggedIn("ana@example.com");
    auto counters = standInCounters();
    counters->privateUnread = 3;
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabUsers));
    auto tab = usersTab();
    ASSERT_TRUE(tab);
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(false, false));
    robot().onMain([&] {
        EXPECT_EQ(robot().find("pageTitle")->displayedText(), platform::localizedString("strloc_tabbar_users"));
        EXPECT_FALSE(tabBar()->tabBarHidden());
    });

    // The find row hides the tab bar; back on the tab it shows again.
    ASSERT_TRUE(robot().tapRow(tab->tableView(), {UsersTabScreen::FindRow, 0}));
    robot().onMain([&] {
        EXPECT_TRUE(std::dynamic_pointer_cast<MyContactSearchViewController>(
            tabBar()->screens().usersNavigationController->topViewController()));
        EXPECT_TRUE(tabBar()->tabBarHidden());
    });
    ASSERT_TRUE(robot().tap("backButton"));
    robot().onMain([&] { EXPECT_FALSE(tabBar()->tabBarHidden()); });
}

TEST_F(UsersTabTest, InSideMenuModeTheDotFollowsTheTotalBadgeAndTheButtonOpensTheMenu) {
    auto counters = usersTabInSideMenu();
    auto tab = usersTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, false)) << "nothing unread";

    counters->privateUnread = 2;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, true));
    snapshot("users-tab-side-menu.png");

    counters->privateUnread = 0;
    counters->news = 1;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, true)) << "any badge counts";
    counters->news = 0;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, false));

    ASSERT_TRUE(robot().tap("buttonLeft"));
    robot().onMain([&] { EXPECT_TRUE(container()->menuShown()); });
}

TEST_F(UsersTabTest, TheUsersTabStopsFollowingTheCountersWhileHidden) {
    auto counters = usersTabInSideMenu();
    auto tab = usersTab();
    // The search covers the tab: an announcement meanwhile reaches it only when it shows again.
    ASSERT_TRUE(robot().tapRow(tab->tableView(), {UsersTabScreen::FindRow, 0}));
    counters->privateUnread = 1;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, false));
    ASSERT_TRUE(robot().tap("backButton"));
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, true));
}

TEST_F(UsersTabTest, TheOlderUsersScreenOpensTheUsersTabAndShowsTheMenuButtonInSideMenuMode) {
    launchSideMenuLoggedIn("ana@example.com");
    std::shared_ptr<MyUsersViewController> older;
    robot().onMain([&] {
        older = platform::ui::ViewController::create<MyUsersViewController>();
        container()->setFront(platform::ui::ViewController::create<platform::ui::NavigationController>(older), false);
    });
    robot().drain();
    robot().onMain([&] {
        EXPECT_FALSE(older->header()->buttonLeft()->hidden());
        EXPECT_TRUE(older->header()->badgeLateralMenu()->hidden()) << "no badge on the older form";
        EXPECT_EQ(older->header()->pageTitle()->text(), platform::localizedString("strlocUsers_Title"));
    });
    ASSERT_TRUE(robot().tapRow(older->tableView(), {UsersTabScreen::FindRow, 0}));
    robot().onMain([&] {
        EXPECT_TRUE(std::dynamic_pointer_cast<MyContactsViewController>(older->navigationController()->topViewController()));
    });
}

}  // namespace
}  // namespace tandivo::test
