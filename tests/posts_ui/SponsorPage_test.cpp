// B's sponsor page: its rows as "WITH_SPONSOR_SECTION" says, the two badges, live while visible (one
// reload for events that arrive together) and silent while covered, the screens its rows push, and the
// menu dot of the side-menu root.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/table_view.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts_ui/MySectionBadgeTableViewCell.h"
#include "posts_ui/MySponsorContactsViewController.h"
#include "posts_ui/MySponsorNewsViewController.h"
#include "posts_ui/MySponsorUtilsViewController.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageResources.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/TopLevelScreens.h"
#include "tests/posts_ui/sponsor_fixture.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
using platform::ui::AccessoryType;
using platform::ui::IndexPath;

// The constant that decides whether the sponsor page has its third section. The tests store or
// drop it before showSponsorOnB(), then read the rows, badges and pushes of the page that comes
// up.
constexpr const char* kWithSponsor = MySponsorViewController::kSponsorSectionConstant;

// The value is compared as it stands, neither trimmed nor changed in case: "enabled" and "ENABLED
// " leave the page with two sections, the same as no constant at all.
TEST_F(SponsorPageTest, TheSponsorNewsRowShowsOnlyWhenTheConstantIsExactlyEnabled) {
    struct Case {
        const char* name;
        std::optional<std::string> value;
        std::vector<int> rows;
        const char* png;
    };
    // Row counts by section: one for the utilities, two for administrator news and contacts, and,
    // with "ENABLED" alone, one more for sponsor news. A null png skips the picture for cases that
    // look like the first.
    const Case cases[] = {
        {"absent", std::nullopt, {1, 2}, "sponsor-menu.png"},
        {"lower case", "enabled", {1, 2}, nullptr},
        {"with a blank", "ENABLED ", {1, 2}, nullptr},
        {"exactly", "ENABLED", {1, 2, 1}, "sponsor-menu-with-news.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) sponsorConstant(kWithSponsor, *c.value);
        else dropConstant(kWithSponsor);
        showSponsorOnB();
        auto table = sponsor()->tableView();
        std::vector<int> rows;
        robot().onMain([&] {
            // Lays the table out first, so the counts are those of the table as it now stands.
            robot().application().layoutNow();
            for (int s = 0; s < table->numberOfSections(); ++s) rows.push_back(table->numberOfRows(s));
        });
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(menuRow(0, 0).cell<AutoSingleLabelTableViewCell>()->myLabel()->text(), localizedString("strlocSponsor_Utils"));
        EXPECT_EQ(menuRow(1, 1).cell<AutoSingleLabelTableViewCell>()->myLabel()->text(),
                  localizedString("strlocSponsor_Contacts"));
        auto admin = menuRow(1, 0).cell<MySectionBadgeTableViewCell>();
        ASSERT_TRUE(admin);
        auto utils = menuRow(0, 0).cell<AutoSingleLabelTableViewCell>();
        robot().onMain([&] {
            EXPECT_EQ(admin->myTextLabel()->text(), localizedString("strlocAdmin_News"));
            EXPECT_EQ(admin->iconImageView()->image(), ImageResources::imageNamed("icon_circle.png"));
            // One indent for the rows with and without an icon: 15 of margin, 40 of icon, 15 again.
            EXPECT_EQ(admin->myTextLabel()->frame().minX(), 70);
            EXPECT_EQ(utils->myLabel()->frame().minX(), 70);
        });
        // The third section is read only where it exists; the counts were compared with the
        // expected ones above.
        if (rows.size() == 3) {
            auto news = menuRow(2, 0).cell<MySectionBadgeTableViewCell>();
            ASSERT_TRUE(news);
            robot().onMain([&] {
                EXPECT_EQ(news->myTextLabel()->text(), localizedString("strlocSponsor_News"));
                EXPECT_EQ(news->iconImageView()->image(), ImageResources::imageNamed("sponsor_logo.png"));
            });
        }
        // Walks the sections and rows just counted, so the arrow and the height are checked on the
        // sponsor news row too when it is there.
        for (int s = 0; s < static_cast<int>(rows.size()); ++s) {
            for (int r = 0; r < rows[static_cast<size_t>(s)]; ++r) {
                auto cell = menuRow(s, r).cell();
                ASSERT_TRUE(cell);
                robot().onMain([&] {
                    EXPECT_EQ(cell->accessoryType(), AccessoryType::DisclosureIndicator) << s << "," << r;
                    EXPECT_EQ(cell->frame().height(), MySponsorViewController::kRowHeight);
                });
            }
        }
        robot().onMain([&] { EXPECT_EQ(sponsor()->navigationItem().title(), localizedString("strlocSponsor_Title")); });
        // The pointer itself is null here, not a hidden button; the side-menu test below finds one
        // on the same kind of page.
        EXPECT_FALSE(sponsor()->buttonLeft()) << "no menu button in tab-bar mode";
        EXPECT_FALSE(robot().exists("menuButton"));
        if (c.png) snapshot(c.png);
    }
}

// Follows one badge from 3 to 4 to 5: three posts before the page shows, one while it is visible
// and one while it is covered. The reload counter tells a page that ignored an event from one that
// reloaded without a visible change.
TEST_F(SponsorPageTest, TheAdministratorBadgeRisesWhileVisibleAndOnlyThen) {
    sponsorConstant(kWithSponsor, "ENABLED");
    for (const char* title : {"Board one", "Board two", "Board three"}) publishAsA(draftOfA(kBoardSection, title, "text"));
    showSponsorOnB();
    EXPECT_EQ(menuRow(1, 0).text("unreadLabel"), "3");
    // The row exists because the constant is "ENABLED"; only its badge is hidden.
    EXPECT_FALSE(menuRow(2, 0).shows("unreadLabel")) << "no sponsor post: the badge hides at 0";
    snapshot("sponsor-menu-badges.png");

    // Published on A's phone while B looks at the page: no tap, no pull.
    publishAsA(draftOfA(kBoardSection, "Board four", "text"));
    robot().drain();
    EXPECT_EQ(menuRow(1, 0).text("unreadLabel"), "4");

    // Covered by the contacts, the page hears nothing; it reads the counters again when it shows.
    ASSERT_TRUE(openMenuRow<MySponsorContactsViewController>({1, 1}));
    // Taken once the contacts cover the page, so reloads that happened before that do not count.
    const int covered = sponsor()->reloads();
    publishAsA(draftOfA(kBoardSection, "Board five", "text"));
    robot().drain();
    // An equal count shows that the covered page did no work for the fifth post. The "5" after
    // going back therefore comes from the page showing again.
    EXPECT_EQ(sponsor()->reloads(), covered);
    ASSERT_TRUE(robot().tapBack());
    EXPECT_EQ(menuRow(1, 0).text("unreadLabel"), "5");
}

// One hundred events, fifty of each kind, may cost the visible page a single reload. A reload for
// each event would make the count rise by 100 instead of 1.
TEST_F(SponsorPageTest, EventsArrivingTogetherReloadTheVisiblePageOnce) {
    showSponsorOnB();
    const int before = sponsor()->reloads();
    robot().onMain([&] {
        // All events are posted from one block on a background queue, so they arrive as one burst
        // and off the main thread.
        world_.world().globalQueue(platform::Priority::Background).async([] {
            for (int i = 0; i < 100; ++i) {
                // Odd numbers post the unread event and even ones the post event, so the two kinds
                // must share the one reload and not get one each.
                platform::NotificationCenter::current().post(i % 2 ? MyTD_EVENT_UNREAD_MESSAGE_UPDATED
                                                                    : MyTD_EVENT_POST_ADDED);
            }
        });
    });
    robot().drain();
    EXPECT_EQ(sponsor()->reloads(), before + 1);
}

// Needs the constant, as the last case taps the sponsor news row in section 2. All four rows are
// tapped on one and the same page, with a way back after each.
TEST_F(SponsorPageTest, EachRowPushesItsScreenWithTheBottomBarHidden) {
    sponsorConstant(kWithSponsor, "ENABLED");
    showSponsorOnB();
    using Top = std::shared_ptr<platform::ui::ViewController>;
    // Each case brings its own check instead of a type, because the type alone does not identify
    // the administrator news.
    struct Case {
        const char* name;
        IndexPath row;
        std::function<bool(const Top&)> isExpected;
    };
    const Case cases[] = {
        {"utilities", {0, 0}, [](const Top& t) { return std::dynamic_pointer_cast<MySponsorUtilsViewController>(t) != nullptr; }},
        {"administrator news", {1, 0},
         [](const Top& t) {
             // This list class has several modes, so the cast is not enough: the row must open it
             // in AdminNews.
             auto list = std::dynamic_pointer_cast<MyPostSectionViewController>(t);
             return list && list->mode() == MyPostSectionViewController::Mode::AdminNews;
         }},
        {"contacts", {1, 1}, [](const Top& t) { return std::dynamic_pointer_cast<MySponsorContactsViewController>(t) != nullptr; }},
        {"sponsor news", {2, 0}, [](const Top& t) { return std::dynamic_pointer_cast<MySponsorNewsViewController>(t) != nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(robot().tapRow(sponsor()->tableView(), c.row));
        // Asked for by the base type, so whatever screen came up is returned and isExpected
        // decides whether it is the right one.
        const Top top = shown<platform::ui::ViewController>();
        EXPECT_TRUE(c.isExpected(top));
        robot().onMain([&] { EXPECT_TRUE(top->hidesBottomBarWhenPushed()); });
        ASSERT_TRUE(robot().tapBack());
        // Compares the page objects: going back must reveal the page that was there, which the
        // next pass taps again.
        EXPECT_EQ(shown<MySponsorViewController>(), sponsor());
    }
}

// Takes the dot through a whole round: hidden with nothing unread, shown when A publishes, hidden
// again once the post is opened. The page stays on screen throughout, so the changes have to reach
// it through events.
TEST_F(SponsorPageTest, InSideMenuModeTheDotFollowsTheTotalBadgeWhileThePageShows) {
    // Stored before showRootOnB(), which builds the root from the stored mode; set later, it would
    // not change the container already made.
    MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
        ARCHITECTURE_MODE, {{"details", {{"constantId", ARCHITECTURE_MODE}, {"value", "LATERAL_MENU"}}}});
    showRootOnB();
    auto container = std::dynamic_pointer_cast<platform::ui::SideMenuController>(root);
    ASSERT_TRUE(container) << "the side menu is the stored mode's root";
    ASSERT_TRUE(robot().tap("menuButton"));
    std::shared_ptr<MyLateralMenuViewController> menu;
    robot().onMain([&] { menu = MyLateralMenuViewController::instance(); });
    ASSERT_TRUE(robot().tapRow(menu->tableView(), {MyLateralMenuViewController::kEntrySponsor, 0}));
    std::shared_ptr<MySponsorViewController> page;
    // The menu keeps the sponsor page in the field settingsViewController, so that is where the
    // page on screen is found.
    robot().onMain([&] { page = menu->screens().settingsViewController; });
    ASSERT_TRUE(page->badgeLateralMenu());
    robot().onMain([&] {
        // The page follows events only while visible, so the checks below depend on it having
        // fully appeared.
        EXPECT_EQ(page->appearanceState(), platform::ui::ViewController::Appearance::Appeared);
        EXPECT_FALSE(page->buttonLeft()->hidden());
        EXPECT_TRUE(page->badgeLateralMenu()->hidden()) << "nothing unread yet";
    });

    // The id is kept to mark this very post as opened further down.
    const std::string postId = publishAsA(draftOfA(kBoardSection, "Unopened", "text"));
    robot().drain();
    robot().onMain([&] {
        EXPECT_GT(MyTandivo::dataManager().unreadMessageManager()->getTotalBadge(), 0);
        EXPECT_FALSE(page->badgeLateralMenu()->hidden()) << "the administrators' post counts, no tap";
    });
    EXPECT_EQ(RowFinder(robot(), page->tableView(), {1, 0}).text("unreadLabel"), "1");
    snapshot("sponsor-side-menu.png");

    // Runs on B's phone, which publishAsA made current again. This was the only unread post, so
    // the total falls back to zero.
    posts().setVisualized(postId, {});
    robot().onMain([&] {
        world_.world().globalQueue(platform::Priority::Background).async([] {
            // Posted by the test itself, so that the visible page reads the total again and the
            // dot can go.
            platform::NotificationCenter::current().post(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
        });
    });
    robot().drain();
    robot().onMain([&] { EXPECT_TRUE(page->badgeLateralMenu()->hidden()); });
    ASSERT_TRUE(robot().tap("menuButton"));
    // The menu button must still open the menu after the dot has come and gone.
    robot().onMain([&] { EXPECT_TRUE(container->menuShown()); });
}

}  // namespace
}  // namespace tandivo::test
