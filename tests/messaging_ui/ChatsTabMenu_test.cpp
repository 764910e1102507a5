// The chats tab as the roots host it: in tab-bar mode neither the menu button nor its dot; in side-menu
// mode the button, which opens the menu, and its dot only while the total badge is above 0.
#include <memory>

#include <gtest/gtest.h>

#include "messaging_ui/MyChatsViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/tab_bar.h"
#include "tests/shell/root_fixture.h"

namespace tandivo::test {
namespace {

// Starts the whole app under either root and reads the header of the chats tab that root hosts.
// Both tests set the unread counters by hand and announce a recount, after which the button and
// dot are compared with what the mode and the total call for.
class ChatsTabMenuTest : public LaunchTest {
protected:
    // Looks under whichever root is up: the tab bar's screens, or the side menu's when a container
    // exists. It gives null when neither is there, so tests assert it.
    std::shared_ptr<MyChatsViewController> chatsTab() {
        std::shared_ptr<MyChatsViewController> shown;
        robot().onMain([&] {
            if (auto tabs = tabBar()) shown = tabs->screens().myChatsViewController;
            if (container()) shown = MyLateralMenuViewController::instance()->screens().myChatsViewController;
        });
        return shown;
    }
    // First is the button, second the dot, each true when visible.
    std::pair<bool, bool> menuButtonAndDot(const std::shared_ptr<MyChatsViewController>& tab) {
        std::pair<bool, bool> shown;
        robot().onMain([&] {
            shown = {!tab->header()->buttonLeft()->hidden(), !tab->header()->badgeLateralMenu()->hidden()};
        });
        return shown;
    }
};

TEST_F(ChatsTabMenuTest, InTabBarModeNeitherTheMenuButtonNorItsDotShows) {
    launchLoggedIn("ana@example.com");
    auto counters = standInCounters();
    // Three unread messages would light the dot in side-menu mode, so its absence here is due to
    // the mode.
    counters->privateUnread = 3;
    announceRecount();
    auto tab = chatsTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(false, false));
    robot().onMain([&] {
        EXPECT_EQ(tab->header()->pageTitle()->text(), platform::localizedString("strloc_tabbar_chats"));
        EXPECT_FALSE(tabBar()->tabBarHidden());
    });
    snapshot("chats-tab-empty.png");
}

TEST_F(ChatsTabMenuTest, InSideMenuModeTheDotFollowsTheTotalBadgeAndTheButtonOpensTheMenu) {
    launchSideMenuLoggedIn("ana@example.com");
    auto counters = standInCounters();
    // The chats tab is reached through the menu.
    ASSERT_TRUE(robot().tap("menuButton"));
    ASSERT_TRUE(robot().tapRow(menu()->tableView(), {MyLateralMenuViewController::kEntryChats, 0}));
    auto tab = chatsTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, false)) << "nothing unread";

    counters->privateUnread = 2;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, true));
    // Back to zero, to show that the dot also goes out.
    counters->privateUnread = 0;
    announceRecount();
    EXPECT_EQ(menuButtonAndDot(tab), std::make_pair(true, false));

    // This is the tab's own button, unlike the one tapped at the start.
    ASSERT_TRUE(robot().tap("buttonLeft"));
    robot().onMain([&] { EXPECT_TRUE(container()->menuShown()); });
}

}  // namespace
}  // namespace tandivo::test
