// The two roots at work: the tab bar's tabs and the side menu's entries, their badges and the icon badge,
// the member marked online on every choice, and the log-in screen that comes back on log-out and when the
// published minimum version rises above this build's.
#include <functional>

#include <gtest/gtest.h>

#include "conversations/MyTD_Invitations_DBManager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyChatsViewController.h"
#include "messaging_ui/MyContactsViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/text_field.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MySectionsViewController.h"
#include "posts_ui/MySponsorViewController.h"
#include "shell/ImageResources.h"
#include "shell/MyLateralMenuMainTableViewCell.h"
#include "tests/shell/root_fixture.h"
#include "tests/support/ui/text_shown.h"
#include "users/MyTD_Login_User.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using platform::ui::Application;
using platform::ui::NavigationController;
using platform::ui::ViewController;

// The helpers that read the screen do it inside robot().onMain and copy the answer into a local of
// the test. They return that local straight after the call, so they rely on the block having run
// before onMain returns.
class RootTest : public LaunchTest {
protected:
    // A pending invitation in the logged member's store.
    void storePendingInvitation(const std::string& id) {
        // The conversation id is derived from the invitation id, so "inv0" belongs to "c-inv0" and
        // different ids never share a conversation. The row goes into the database of the member
        // logged in at that moment, so call this after the log-in.
        robot().onMain([&] {
            MyTandivo::dbManager().invitationsDBManager()->insertUpdateInvitation(
                id, {{"details", {{"invitationId", id}, {"conversationId", "c-" + id}, {"status", "PENDING"},
                                  {"timestamp_creation", 1000}}}});
        });
    }

    // The tab's badge text, "" for none.
    std::string tabBadge(int index) {
        std::string text;
        robot().onMain([&] {
            // The index is not checked: it has to be a valid tab position, and a negative one
            // would turn into a huge size_t.
            const auto& badge = tabBar()->viewControllers()[static_cast<size_t>(index)]->tabBarItem().badgeValue();
            text = badge.value_or("");
        });
        return text;
    }
    int iconBadge() {
        // Starting from -1 keeps a number that was not read from passing as an icon without a
        // badge, which is 0.
        int number = -1;
        robot().onMain([&] { number = Application::current().iconBadgeNumber(); });
        return number;
    }
    // The cloud's last-online time of the logged member.
    int64_t lastOnline() {
        std::string uid;
        robot().onMain([&] { uid = MyTandivo::loginManager().getUserLoggedId().value_or(""); });
        // The status is read from the server and not from the phone, so a rise proves that the
        // mark reached the cloud. The path needs a logged member: without one the uid is empty and
        // the path names nobody.
        const auto status = server().value("test_marsek/users/" + uid + "/public/status");
        // A status not written yet counts as 0, so the first mark also passes a test that expects
        // a later time than before.
        return status.is_object() ? status.value("last_online_timestamp", int64_t{0}) : 0;
    }

    // The log-in screen as a log-out leaves it: the e-mail refilled, no password, auto-login off.
    void expectLogInScreenAfterLogOut(const std::string& email) {
        auto login = loginScreen();
        // A failed ASSERT leaves this helper but not the test that called it. The same holds for
        // the one in the block below, which leaves the block alone and guards the uses of record
        // after it.
        ASSERT_TRUE(login) << robot().dump();
        EXPECT_EQ(login->usernameField()->text(), email);
        EXPECT_EQ(login->passwordField()->text(), "");
        robot().onMain([&] {
            auto record = MyTandivo::loginManager().loginUser();
            ASSERT_TRUE(record);
            // Auto-login is kept per user id, and after a log-out there is no logged member to ask
            // for one, so the record's last logged-in id is used to look it up.
            const std::string last = record->getLastUserIdLoggeidIn();
            EXPECT_EQ(record->getAutoLogin(last), MyTD_USER_AUTO_LOGIN_OFF);
            EXPECT_FALSE(MyTandivo::loginManager().isUserLogged());
        });
    }
    // The new-version dialog over the log-in stack, or none.
    std::shared_ptr<platform::ui::AlertController> newVersionDialog() {
        std::shared_ptr<platform::ui::AlertController> shown;
        robot().onMain([&] {
            // Two levels are followed: the root presents the log-in stack, and that stack presents
            // the dialog. The result is null when nothing covers the root, when the stack presents
            // nothing, or when it presents something other than an alert.
            if (auto stack = presented()) {
                shown = std::dynamic_pointer_cast<platform::ui::AlertController>(stack->presentedViewController());
            }
        });
        // The message is checked here so that callers can test for a non-null result alone; a
        // different alert in the same place still fails the test.
        if (shown) {
            EXPECT_EQ(shown->message(), localizedString("strloc_error_app_version_old"));
        }
        return shown;
    }
    // Counts lines in the fixture's log, which also holds those written during launch, so a start
    // made before the test's own steps is included.
    size_t counterStarts() const { return logLinesWith(log_, "MyTD_UnreadMessagesCounter_Manager:initialize"); }
};

TEST_F(RootTest, TheTabBarHostsTheFiveScreensInItsOrderWithItsImagesTitlesAndColours) {
    launchAndWait();
    auto tabs = tabBar();
    ASSERT_TRUE(tabs);
    struct Tab {
        // Tells whether a controller is the screen expected in this tab. The lambdas return the
        // dynamic_cast pointer, which std::function turns into a bool: null, for another type,
        // becomes false.
        std::function<bool(const ViewController&)> isScreen;
        std::string title;
        const char* selectedImage;
        const char* image;
    };
    const std::vector<Tab> expected = {
        {[](auto& s) { return dynamic_cast<const MyNewsViewController*>(&s); }, localizedString("strloc_tabbar_news"),
         "tabbar_news_active.png", "tabbar_news.png"},
        {[](auto& s) { return dynamic_cast<const MySectionsViewController*>(&s); },
         localizedString("strloc_tabbar_post"), "tabbar_discussions_active.png", "tabbar_discussions.png"},
        {[](auto& s) { return dynamic_cast<const MyChatsViewController*>(&s); }, localizedString("strloc_tabbar_chats"),
         "tabbar_conversations_active.png", "tabbar_conversations.png"},
        {[](auto& s) { return dynamic_cast<const MyContactsViewController*>(&s); },
         localizedString("strloc_tabbar_users"), "tabbar_contacts_active.png", "tabbar_contacts.png"},
        {[](auto& s) { return dynamic_cast<const MySponsorViewController*>(&s); }, "", "tabbar_settings_tovik.png",
         "tabbar_settings_tovik.png"},
    };
    robot().onMain([&] {
        // The sizes must agree before the loop, since both lists are indexed by the same i.
        ASSERT_EQ(tabs->viewControllers().size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("tab " + std::to_string(i));
            auto stack = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[i]);
            ASSERT_TRUE(stack);
            // The stack holds its root screen alone after launch, which also makes front() below
            // valid.
            ASSERT_EQ(stack->viewControllers().size(), 1u);
            EXPECT_TRUE(expected[i].isScreen(*stack->viewControllers().front()));
            const auto& item = stack->tabBarItem();
            EXPECT_EQ(item.title(), expected[i].title);
            EXPECT_EQ(item.selectedImage(), ImageResources::imageNamed(expected[i].selectedImage));
            EXPECT_EQ(item.image(), ImageResources::imageNamed(expected[i].image));
            // The fifth tab has no title, so its image is expected to move by the inset. The top
            // and bottom values are opposite, which shifts the image without changing its height;
            // titled tabs expect 0.
            const double inset = expected[i].title.empty() ? MyAppTabBarController::kUntitledImageInset : 0;
            EXPECT_EQ(item.imageInsets(), (platform::ui::EdgeInsets{inset, 0, -inset, 0}));
            EXPECT_FALSE(item.badgeValue()) << "an empty store shows no badge";
        }
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabChats);
        EXPECT_FALSE(tabs->tabBar()->translucent());
        EXPECT_EQ(tabs->tabBar()->barTintColor(), MyUtils::colorFromHexString("cdcdcd"));
        EXPECT_EQ(tabs->tabBar()->titleColor(true), platform::ui::Color::white());
        EXPECT_EQ(tabs->tabBar()->titleColor(false), platform::ui::Color::darkGray());
        // -1 stands for no tab change waiting; changeTabToUsers() replaces it with a tab index.
        EXPECT_EQ(tabs->changeTabTo(), -1);
    });
    EXPECT_FALSE(robot().exists("menuButton")) << "no menu button in tab-bar mode";
}

// What the counters and the invitations answer, and what the roots show for it.
struct BadgeCase {
    const char* name;
    // The inputs. The chats badge adds privateUnread and invitations, while publicUnread goes to
    // the post tab. The administrator count is added to the sponsor count on the last tab but is
    // left out of the menu's last entry.
    int64_t news, publicUnread, privateUnread, invitations, sponsor, admin;
    // Tabs 0 to 4 ("" no badge), then the menu's entries 0 to 4 (0 hidden), then the icon.
    std::vector<std::string> tabs;
    // Differs from tabs in the last position: with sponsor 2 and admin 1 the tab shows "3" and the
    // menu entry 2.
    std::vector<int64_t> entries;
    // The sum of publicUnread, privateUnread and invitations. In MessagesAndInvitations that is 5
    // + 7 + 1 = 13; news, sponsor and administrator counts add nothing.
    int icon;
};
// GoogleTest finds this overload by the argument's namespace, so it must stay beside BadgeCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const BadgeCase& c, std::ostream* out) { *out << c.name; }

// Each row runs against both the tab bar and the side menu. The first field becomes part of the
// test's name, so it must be unique and hold only letters, digits or underscores. The position of
// the numbers matters: news, public, private, invitations, sponsor, administrator.
const std::vector<BadgeCase> kBadgeCases = {
    {"Nothing", 0, 0, 0, 0, 0, 0, {"", "", "", "", ""}, {0, 0, 0, 0, 0}, 0},
    {"OneOfEach", 1, 1, 1, 1, 1, 1, {"1", "1", "2", "", "2"}, {1, 1, 2, 0, 1}, 3},
    {"OnlyInvitations", 0, 0, 0, 2, 0, 0, {"", "", "2", "", ""}, {0, 0, 2, 0, 0}, 2},
    {"OnlyAdministrator", 0, 0, 0, 0, 0, 4, {"", "", "", "", "4"}, {0, 0, 0, 0, 0}, 0},
    {"PostsNeverReachTheIcon", 3, 0, 0, 0, 2, 1, {"3", "", "", "", "3"}, {3, 0, 0, 0, 2}, 0},
    {"MessagesAndInvitations", 0, 5, 7, 1, 0, 0, {"", "5", "8", "", ""}, {0, 5, 8, 0, 0}, 13},
    {"CountsInTheThousands", 1000, 12000, 34, 0, 0, 0, {"1000", "12000", "34", "", ""}, {1000, 12000, 34, 0, 0}, 12034},
};

class BadgeTest : public RootTest, public ::testing::WithParamInterface<BadgeCase> {
protected:
    // Call it once a member is logged in, and announce a recount afterwards so that the roots read
    // the new numbers. GetParam() ties it to the parameterised tests.
    std::shared_ptr<StandInCounters> setUpCounts() {
        const BadgeCase& c = GetParam();
        auto counters = standInCounters();
        counters->news = c.news;
        counters->publicUnread = c.publicUnread;
        counters->privateUnread = c.privateUnread;
        counters->sponsor = c.sponsor;
        counters->admin = c.admin;
        for (int64_t i = 0; i < c.invitations; ++i) storePendingInvitation("inv" + std::to_string(i));
        return counters;
    }
};

TEST_P(BadgeTest, TheTabBarShowsTheCountsAfterARecount) {
    launchLoggedIn("ana@example.com");
    setUpCounts();
    announceRecount();
    // Tabs without a count are compared too: tabBadge() gives "" for a missing badge, which is
    // what the table holds there.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(tabBadge(i), GetParam().tabs[static_cast<size_t>(i)]) << "tab " << i;
    EXPECT_EQ(iconBadge(), GetParam().icon);
}

TEST_P(BadgeTest, TheMenuShowsTheCountsInCircularBadges) {
    launchSideMenuLoggedIn("ana@example.com");
    setUpCounts();
    announceRecount();
    // Checked before the menu is opened, so the icon's number must not depend on the menu's rows
    // being on screen.
    EXPECT_EQ(iconBadge(), GetParam().icon);
    ASSERT_TRUE(robot().tap("menuButton"));
    auto shown = menu();
    robot().onMain([&] {
        // An entry is a section with a single row, hence the index path {entry, 0}.
        for (int entry = 0; entry < MyLateralMenuViewController::kEntries; ++entry) {
            SCOPED_TRACE("entry " + std::to_string(entry));
            auto cell = std::dynamic_pointer_cast<MyLateralMenuMainTableViewCell>(
                shown->tableView()->cellForRow({entry, 0}));
            ASSERT_TRUE(cell);
            const int64_t number = GetParam().entries[static_cast<size_t>(entry)];
            EXPECT_EQ(cell->unreadLabel()->hidden(), number == 0);
            // A hidden badge has no agreed text or place, so the checks below apply to visible
            // ones.
            if (number == 0) continue;
            EXPECT_EQ(cell->unreadLabel()->text(), std::to_string(number));
            EXPECT_FALSE(cell->unreadLabel()->textLayout().truncated) << "the count is cut";
            EXPECT_TRUE(cell->unreadLabel()->clipsToBounds());
            // A radius of half the width rounds the ends fully, so the shape has to follow the
            // width as the number grows from "1" to "12000".
            EXPECT_EQ(cell->unreadLabel()->cornerRadius(), cell->unreadLabel()->frame().width() / 2);
            // The name stands before its badge, 8 points clear, and whole beside a single digit.
            EXPECT_LE(cell->myTextLabel()->frame().maxX() + 8, cell->unreadLabel()->frame().minX())
                << "the badge covers the name";
            // From 10 upwards the badge may take room from the name, so a shortened name is
            // accepted there, while an overlap is still refused by the check above.
            if (number < 10) EXPECT_FALSE(cell->myTextLabel()->textLayout().truncated) << "the name is cut";
        }
    });
    // One picture is enough for the suite. The case is picked by its name in kBadgeCases, so
    // renaming that row would silently drop the snapshot.
    if (std::string(GetParam().name) == "OneOfEach") snapshot("side-menu-badges.png");
}

// The menu's title stands 15 points in from the screen's edge, never against it.
TEST_F(RootTest, TheMenusTitleKeepsClearOfTheScreensEdge) {
    launchSideMenuLoggedIn("ana@example.com");
    ASSERT_TRUE(robot().tap("menuButton"));
    auto shown = menu();
    robot().onMain([&] {
        auto title = std::dynamic_pointer_cast<platform::ui::Label>(shown->navigationItem().titleView());
        ASSERT_TRUE(title);
        // Converted to window coordinates so that the offsets of the views around the title count;
        // its own frame would give the distance from its parent.
        const auto drawn = title->convertToWindow(title->bounds());
        EXPECT_EQ(drawn.minX(), 15);
        EXPECT_EQ(textCutProblem(*title, *title), "");
    });
}

// Names the tests after the cases instead of by number, which GoogleTest allows only while the
// names differ.
INSTANTIATE_TEST_SUITE_P(Counts, BadgeTest, ::testing::ValuesIn(kBadgeCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RootTest, ANewPostRefreshesTheBadgesAndTheCountersStartOncePerProcess) {
    launchLoggedIn("ana@example.com");
    EXPECT_EQ(counterStarts(), 1u);
    auto counters = standInCounters();
    counters->news = 2;
    // No recount is announced here: the event alone has to make the tab bar read the counters
    // again. The drain that follows lets the queued work finish before the badge is read.
    robot().onMain([&] { platform::NotificationCenter::current().post("MyTD_EVENT_POST_ADDED"); });
    robot().drain();
    EXPECT_EQ(tabBadge(MyAppTabBarController::kTabNews), "2");

    // Another tab bar set up in the same process starts nothing again.
    robot().onMain([&] { MyAppTabBarController::instance()->loadViewIfNeeded(); });
    robot().drain();
    EXPECT_EQ(counterStarts(), 1u);
    EXPECT_EQ(counters->starts, 0);
}

TEST_F(RootTest, ATapOnTheSelectedTabStillMarksTheMemberOnlineAndRecomputes) {
    launchLoggedIn("ana@example.com");
    const int64_t before = lastOnline();
    auto counters = standInCounters();
    counters->privateUnread = 1;
    // The clock moves a minute so that the new mark has a later time than the old one; without it
    // the strict comparison could meet two equal timestamps.
    robot().advance(60'000);
    // Chats is the tab selected at launch, so this tap changes no selection and still has to run
    // the same work as a real change.
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabChats));
    EXPECT_GT(lastOnline(), before);
    EXPECT_EQ(tabBadge(MyAppTabBarController::kTabChats), "1") << "recomputed without a recount";

    // A fresh baseline: compared with the first one, the second tap would pass on the strength of
    // the first.
    const int64_t afterFirst = lastOnline();
    robot().advance(60'000);
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabUsers));
    EXPECT_GT(lastOnline(), afterFirst);
    robot().onMain([&] { EXPECT_EQ(tabBar()->selectedIndex(), MyAppTabBarController::kTabUsers); });
}

TEST_F(RootTest, LogOutFromTheProfileCoversTheTabBarWithTheLogInScreen) {
    launchLoggedIn("ana@example.com");
    // The stack given here is the one the profile is opened on, so the log-out starts from inside
    // a tab while the log-in screen has to cover the whole tab bar.
    logOutFromProfileOn(tabBar()->screens().myChatsNavigationController);
    expectLogInScreenAfterLogOut("ana@example.com");
    snapshot("tab-bar-after-log-out.png");

    // And back in by taps: the first opening is done, so the stack closes at once.
    logInByTaps(robot(), "ana@example.com", kPassword);
    EXPECT_FALSE(presented()) << robot().dump();
}

TEST_F(RootTest, LogOutFromTheProfileCoversTheSideMenuWithTheLogInScreen) {
    launchSideMenuLoggedIn("ana@example.com");
    logOutFromProfileOn(menu()->screens().newsNavigationController);
    expectLogInScreenAfterLogOut("ana@example.com");
    // The presenter must be the container that holds both the menu and the front stack; presented
    // from one of these, the screen would not belong to the root.
    robot().onMain([&] { EXPECT_EQ(presented()->presentingViewController(), container()); });
}

TEST_F(RootTest, ARaisedMinimumVersionCoversTheRootAndItsLogInScreenShowsTheNewVersionDialog) {
    launchLoggedIn("ana@example.com");
    publishVersion(-1);
    EXPECT_FALSE(presented()) << "maintenance waits for the next log-in";
    // The boundary: 105 is not above this build's version and changes nothing, while 106 below is
    // the first value that brings the log-in screen.
    publishVersion(105);
    EXPECT_FALSE(presented());

    publishVersion(106);
    ASSERT_TRUE(loginScreen()) << robot().dump();
    EXPECT_TRUE(newVersionDialog());
    snapshot("tab-bar-version-raised.png");
    // Published again while the log-in screen is up: it stays the one log-in screen.
    auto first = loginScreen();
    publishVersion(107);
    // Compares the pointers, so a second log-in screen that looks the same would still fail.
    EXPECT_EQ(loginScreen(), first);
}

TEST_F(RootTest, ARaisedMinimumVersionWhileASheetIsUpStillEndsWithTheLogInScreen) {
    launchLoggedIn("ana@example.com");
    robot().onMain([&] {
        auto sheet = ViewController::create<platform::ui::AlertController>("Sheet", "",
                                                                          platform::ui::AlertController::Style::ActionSheet);
        sheet->addAction({"Cancel", platform::ui::AlertAction::Style::Cancel, {}});
        // The sheet takes the root's one place for a presented controller, the same place the
        // log-in stack needs, so it has to make way first.
        tabBar()->present(sheet, true);
    });
    robot().drain();
    // Makes sure the sheet really is up; otherwise the test would repeat the plain case above
    // without anyone noticing.
    ASSERT_TRUE(std::dynamic_pointer_cast<platform::ui::AlertController>(presented()));
    publishVersion(106);
    ASSERT_TRUE(loginScreen()) << robot().dump();
    EXPECT_TRUE(newVersionDialog());
    // Reaching the right screen is not enough: the application must also have recorded no refusal
    // on the way there.
    robot().onMain([&] { EXPECT_TRUE(Application::current().refusals().empty()); });
}

TEST_F(RootTest, ARaisedMinimumVersionCoversTheSideMenu) {
    launchSideMenuLoggedIn("ana@example.com");
    publishVersion(106);
    ASSERT_TRUE(loginScreen()) << robot().dump();
    robot().onMain([&] { EXPECT_EQ(presented()->presentingViewController(), container()); });
    EXPECT_TRUE(newVersionDialog());
}

TEST_F(RootTest, TheMenuListsFiveEntriesAndAChoicePutsThatStackInFront) {
    launchSideMenuLoggedIn("ana@example.com");
    auto shown = menu();
    auto menuRoot = container();
    ASSERT_TRUE(robot().tap("menuButton"));
    // Title key and icon file by section, in the order the menu shows them; the loop below uses
    // the section number as the index.
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"strloc_tabbar_news", "lt_menu_news_dark.png"},       {"strloc_tabbar_post", "lt_menu_discussions_dark.png"},
        {"strloc_tabbar_chats", "lt_menu_chats_dark.png"},     {"strloc_tabbar_users", "lt_menu_contacts_dark.png"},
        {"strloc_tabbar_settings", "tabbar_settings.png"},
    };
    robot().onMain([&] {
        auto& table = *shown->tableView();
        // Stops the block before rows are requested from sections that might not exist.
        ASSERT_EQ(table.numberOfSections(), 5);
        for (int entry = 0; entry < 5; ++entry) {
            SCOPED_TRACE("entry " + std::to_string(entry));
            EXPECT_EQ(table.numberOfRows(entry), 1);
            auto cell = std::dynamic_pointer_cast<MyLateralMenuMainTableViewCell>(table.cellForRow({entry, 0}));
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->myTextLabel()->text(), localizedString(entries[static_cast<size_t>(entry)].first));
            EXPECT_EQ(cell->iconImageView()->image(), ImageResources::imageNamed(entries[static_cast<size_t>(entry)].second));
            EXPECT_EQ(cell->accessoryType(), platform::ui::AccessoryType::DisclosureIndicator);
            EXPECT_EQ(cell->frame().height(), MyLateralMenuViewController::kRowHeight);
        }
    });

    // The chats entry: its stack in front, the menu closed, the member marked online.
    const int64_t before = lastOnline();
    robot().advance(60'000);
    // One tap has to do three things, checked in turn: put the chats stack in front, close the
    // menu and write a newer online time to the cloud.
    ASSERT_TRUE(robot().tapRow(shown->tableView(), {MyLateralMenuViewController::kEntryChats, 0}));
    robot().onMain([&] {
        EXPECT_EQ(menuRoot->frontViewController(), shown->screens().myChatsNavigationController);
        EXPECT_FALSE(menuRoot->menuShown());
    });
    EXPECT_GT(lastOnline(), before);
    snapshot("side-menu-chats-in-front.png");

    // The entry already in front again: the menu still closes, the member is marked online, badges refresh.
    auto counters = standInCounters();
    counters->publicUnread = 1;
    // The chats tab draws its own header: its menu button is "buttonLeft".
    ASSERT_TRUE(robot().tap("buttonLeft"));
    // Read before the clock moves, so that the second choice must write a mark of its own.
    const int64_t again = lastOnline();
    robot().advance(60'000);
    ASSERT_TRUE(robot().tapRow(shown->tableView(), {MyLateralMenuViewController::kEntryChats, 0}));
    robot().onMain([&] {
        EXPECT_EQ(menuRoot->frontViewController(), shown->screens().myChatsNavigationController);
        EXPECT_FALSE(menuRoot->menuShown());
    });
    EXPECT_GT(lastOnline(), again);
    // One unread public message and nothing else adds up to 1. No recount was announced, so the
    // choice itself refreshed the badge.
    EXPECT_EQ(iconBadge(), 1);
}

TEST_F(RootTest, TheDormantEntriesOfTheTabBar) {
    launchLoggedIn("ana@example.com");
    auto tabs = tabBar();
    robot().onMain([&] {
        // With changeTabTo() still at -1 this call must leave the selection alone.
        tabs->changetab();
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabChats) << "nothing pending: nothing changes";
        // The change takes two steps: this call stores the users tab as pending, and changetab()
        // later selects it and puts the pending value back to -1, so one request is applied once.
        tabs->changeTabToUsers();
        EXPECT_EQ(tabs->changeTabTo(), MyAppTabBarController::kTabUsers);
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabChats) << "only noted";
        tabs->changetab();
        EXPECT_EQ(tabs->selectedIndex(), MyAppTabBarController::kTabUsers);
        EXPECT_EQ(tabs->changeTabTo(), -1);
        // Not forced, with the member logged in: nothing covers the root.
        tabs->showLoginScreen(false);
        // The first opening is done on this phone: no loading screen.
        tabs->showLoadingScreen();
    });
    // Time for a delayed presentation to appear, so that finding nothing presented is not just a
    // matter of looking too early.
    robot().advance(3000);
    EXPECT_FALSE(presented());
}

// The menu is not opened in this test, so its rows have not been shown; the update methods still
// have to return their counts without a cell to write to.
TEST_F(RootTest, BeforeARowIsBuiltItsBadgeUpdateOnlyCounts) {
    launchSideMenuLoggedIn("ana@example.com");
    auto counters = standInCounters();
    counters->news = 3;
    counters->sponsor = 2;
    counters->admin = 5;
    auto shown = menu();
    robot().onMain([&] {
        EXPECT_EQ(shown->updateBadgeNews(), 3);
        // With sponsor 2 and admin 5 the result is 2 and not 7, unlike the tab bar's last tab,
        // which adds the two.
        EXPECT_EQ(shown->updateBadgeOptions(), 2) << "the sponsor badge alone";
        EXPECT_EQ(shown->updateBadgeUsers(), 0);
    });
}

}  // namespace
}  // namespace tandivo::test
