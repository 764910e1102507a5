// B's news page over A's posts: every news section's posts newest first, the rows of each post, new
// posts arriving live (one reload for posts that arrive together) or when the page shows again, the pull
// with no news sections, the page and editor taps, and the menu dot of the side-menu root.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Constants_DBManager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_DBManager.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/world.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/utf16.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "posts/MyTD_Sections_Manager.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostEventProfileTableViewCell.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"
#include "platform/ui/image_view.h"
#include "shell/MyAppTabBarController.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/TopLevelScreens.h"
#include "tests/posts_ui/news_fixture.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;
using platform::ui::TableView;

// Milliseconds since 1970. Noon UTC is still 5 March in zones from twelve hours behind to less
// than twelve ahead, so the "05" expected below does not depend on the phone's zone.
constexpr int64_t kFifthOfMarchNoon = 1772712000000;  // 2026-03-05 12:00 UTC

// Four posts are published one after the other and listed in reverse, so in the {post, row} pairs
// below 0 is the short note, 1 the slides, 2 the congress and 3 the welcome.
TEST_F(NewsFeedTest, ListsThePostsOfEveryNewsSectionNewestFirstAsTheirRows) {
    englishOnB();
    const std::string welcome = publishAsA(draftOfA(kMembersSection, "Welcome", "First post of the season."));
    MyTD_Post event = draftOfA(kBoardSection, "Cardiology congress, Turin", "Programme and speakers.", "TYPE_EVENT");
    event.main.event_date = kFifthOfMarchNoon;
    const std::string congress = publishAsA(event);
    MyTD_Post withFiles = draftOfA(kMembersSection, "Slides of the week", std::string(300, 'x'));
    for (int i = 1; i <= 3; ++i) attach(withFiles, "file" + std::to_string(i), i);
    const std::string slides = publishAsA(withFiles);
    const std::string titleOnly = publishAsA(draftOfA(kBoardSection, "Short note", ""));
    // Only file1 of the three attachments gets a thumbnail on B, and before the feed opens. The
    // picture row shows the first attachment, so this is the one its image check needs.
    cacheThumbnailOnB(slides, "file1", {70, 130, 180, 255});

    showFeedOnB();
    // Newest first across the two sections, whatever the sections' order.
    EXPECT_EQ(shownIds(), (Ids{titleOnly, slides, congress, welcome}));
    // Short note: header, title, footer = 3. Slides: header, title, message, media, footer = 5, as
    // three attachments share one media row. Congress and welcome: header, title, message, footer
    // = 4 each.
    EXPECT_EQ(rowCounts(), (std::vector<int>{3, 5, 4, 4}));

    // The event: "05" over "MAR" in an 80-point header; its title row takes no room.
    EXPECT_TRUE(row(2, 0).cell<MyPostEventProfileTableViewCell>());
    EXPECT_EQ(row(2, 0).text("eventDate"), "05\nMAR");
    EXPECT_EQ(row(2, 0).text("eventTitle"), "Cardiology congress, Turin");
    // Its 26 characters need 234 points at 15; the 193 beside the badges hold them whole at 12.
    auto eventTitle = std::dynamic_pointer_cast<platform::ui::Label>(row(2, 0).find("eventTitle"));
    // The cast gives null when the view is missing or is no label; stopping here keeps the lambda
    // below from using a null pointer.
    ASSERT_TRUE(eventTitle);
    robot().onMain([&] {
        EXPECT_EQ(eventTitle->frame().width(), 193);
        EXPECT_EQ(eventTitle->textLayout().lineTexts(), std::vector<std::string>{"Cardiology congress, Turin"});
        EXPECT_DOUBLE_EQ(eventTitle->shownRuns().front().font.size, 12);
    });
    robot().onMain([&] {
        EXPECT_EQ(table()->rectForRow({2, 0}).height(), 80);
        // An event keeps its title row in the plan, so the post still counts four rows; the row is
        // only given no height because the header already shows the title.
        EXPECT_EQ(table()->rectForRow({2, 1}).height(), 0);
        EXPECT_EQ(table()->rectForRow({0, 0}).height(), 60);
        // Row 3 is the media row only because this post has both a title and a message before it;
        // without one of them the picture would move up to row 2.
        EXPECT_EQ(table()->rectForRow({1, 3}).height(), 160);
        EXPECT_EQ(table()->rectForRow({1, 4}).height(), 40);
    });

    // The long message is cut; the picture row shows the first attachment.
    EXPECT_EQ(row(1, 2).text("labelMessage"), std::string(200, 'x') + "...");
    auto picture = row(1, 3).cell<MyPostPreviewMediaTableViewCell>();
    ASSERT_TRUE(picture);
    robot().onMain([&] {
        // A failed ASSERT inside the lambda leaves the lambda, not the test. That is enough here:
        // it guards the two reads of the media and image that follow in the same block.
        ASSERT_TRUE(picture->media());
        EXPECT_EQ(picture->media()->mediaId, "file1");
        EXPECT_TRUE(picture->mediaImageView()->image());
    });
    EXPECT_FALSE(row(1, 3).shows("playIcon"));

    // A's header: name, section and date.
    EXPECT_EQ(row(0, 0).text("profileName"), "Ana Rossi");
    EXPECT_FALSE(row(0, 0).text("sectionLabel").empty());
    EXPECT_FALSE(row(0, 0).text("newsDate").empty());
    EXPECT_EQ(row(0, 1).text("labelTitle"), "Short note");
    // Row 2 is the footer in this post, since it has no message: header 0, title 1, footer 2.
    EXPECT_EQ(row(0, 2).text("commentsLabel"), "(0)");
    // Puts the post with the picture at the top, without animation, so that the image below is
    // taken of a settled list.
    robot().onMain([&] { table()->scrollToRow({1, 0}, TableView::ScrollPosition::Top, false); });
    snapshot("news-feed.png");
}

TEST_F(NewsFeedTest, APostComesOnTopWhileVisibleAndIsThereWhenTheFeedShowsAgain) {
    const std::string first = publishAsA(draftOfA(kBoardSection, "First", "one"));
    // The whole root is shown and not just the feed, because the test has to leave the news tab
    // and come back to it.
    showRootOnB();
    auto tabs = std::dynamic_pointer_cast<MyAppTabBarController>(root);
    ASSERT_TRUE(tabs) << "the tab bar is the stored mode's root";
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabNews));
    // The feed belongs to the tab bar's screens here, so the test fetches it itself before reading
    // the list and counting reloads.
    robot().onMain([&] { feed = tabs->screens().newsViewController; });
    EXPECT_EQ(shownIds(), Ids{first});

    const std::string live = publishAsA(draftOfA(kMembersSection, "Live", "two"));
    EXPECT_EQ(shownIds(), (Ids{live, first})) << "without a tap";
    EXPECT_EQ(row(0, 1).text("labelTitle"), "Live");

    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabChats));
    // Counted after the tap on the other tab, so a reload during the switch itself cannot be taken
    // for one caused by the new post.
    const int reloadsAway = feed->reloads();
    const std::string meanwhile = publishAsA(draftOfA(kBoardSection, "Meanwhile", "three"));
    EXPECT_EQ(feed->reloads(), reloadsAway) << "a hidden feed does not follow new posts";
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabNews));
    // The post missed while the feed was hidden is picked up by showing the tab again, with no
    // pull, and takes its place above the earlier ones.
    EXPECT_EQ(shownIds(), (Ids{meanwhile, live, first}));
}

TEST_F(NewsFeedTest, PostsArrivingTogetherReloadTheVisibleFeedOnce) {
    showFeedOnB();
    // Taken once the feed is open, so the reloads of its first showing are not counted.
    const int before = feed->reloads();
    robot().onMain([&] {
        // One background task posts 500 events back to back. This test stores no posts "p0" to
        // "p499": it counts reloads, not rows.
        world_.world().globalQueue(platform::Priority::Background).async([] {
            for (int i = 0; i < 500; ++i) {
                platform::NotificationCenter::current().post(MyTD_EVENT_POST_ADDED,
                                                             {{MyTD_EVENT_USERINFO_POST_ID, "p" + std::to_string(i)}});
            }
        });
    });
    // Lets the queued work finish before the count is read; without it a late second reload would
    // go unseen.
    robot().drain();
    // Exactly one more: no reload means the events were missed, and more than one means they were
    // not merged.
    EXPECT_EQ(feed->reloads(), before + 1);
}

// B's phone holds thirty posts of the members' section, "m00" to "m29" two milliseconds apart from 1000, and
// five of the board's, "b0" to "b4" in between the oldest ten (1001 to 1009). The page reads twenty of each
// section at a time: the board's five are older than the members' twentieth, so they wait for the next page
// instead of being shown above posts still unread; a showing after a post came puts it on top.
TEST_F(NewsFeedTest, TheFeedReadsAPageAtATimeInTheOrderOfEverySection) {
    // Comes before dbManager() is asked for its table, so that the posts are stored on the phone
    // whose feed is read.
    use("B");
    auto& table = *MyTandivo::dbManager().postsDBManager();
    // Writes straight to the table with a creation time chosen by the test. Members' posts get
    // even times and the board's odd ones, so no two are equal and the expected order is the only
    // one possible.
    const auto store = [&](const std::string& postId, const std::string& sectionId, int64_t created) {
        table.insertUpdatePost(postId, {{"details",
                                         {{"postId", postId},
                                          {"creatorId", ana},
                                          {"sectionId", sectionId},
                                          {"timestamp_creation", created}}}});
    };
    // The extra "0" gives ids of equal length: m00 is created at 1000, m09 at 1018, m10 at 1020
    // and m29 at 1058.
    for (int n = 0; n < 30; ++n) store((n < 10 ? "m0" : "m") + std::to_string(n), kMembersSection, 1000 + 2 * n);
    // b0 is created at 1001 and b4 at 1009, which puts b4 between m04 (1008) and m05 (1010).
    for (int n = 0; n < 5; ++n) store("b" + std::to_string(n), kBoardSection, 1001 + 2 * n);
    showFeedOnB();
    auto shown = shownIds();
    // The members' twentieth newest is m10 at 1020. The board's newest, b4, is from 1009, and m09
    // to m05 are still unread between them, so the list stops at twenty and not at twenty-five.
    ASSERT_EQ(shown.size(), 20u) << "a page, the board's posts not yet";
    EXPECT_EQ(shown.front(), "m29");
    EXPECT_EQ(shown.back(), "m10");

    // Reaching the end of the list is what brings the next page; the list is read again only after
    // the queues have drained.
    ASSERT_TRUE(robot().scrollToEdge("newsTable", UiRobot::ScrollEdge::End));
    robot().drain();
    shown = shownIds();
    ASSERT_EQ(shown.size(), 35u);
    // Starts at index 19, the last post of the first page, so the sixteen ids also cover the join
    // between the two pages: nothing repeated and nothing skipped.
    EXPECT_EQ(Ids(shown.begin() + 19, shown.end()),
              (Ids{"m10", "m09", "m08", "m07", "m06", "m05", "b4", "m04", "b3", "m03", "b2", "m02", "b1", "m01",
                   "b0", "m00"}));

    robot().onMain([&] {
        // A plain page covers the feed, so "late" is stored while the feed is hidden and can only
        // appear through the next showing.
        navigation->push(platform::ui::ViewController::create<platform::ui::ViewController>(), false);
    });
    robot().drain();
    store("late", kBoardSection, 5000);
    robot().onMain([&] { navigation->pop(false); });
    robot().drain();
    shown = shownIds();
    // All 35 posts read before are still there along with the new one: showing the feed again does
    // not fall back to the first page of twenty.
    ASSERT_EQ(shown.size(), 36u);
    EXPECT_EQ(shown.front(), "late");
    EXPECT_EQ(shown.back(), "m00");
}

TEST_F(NewsFeedTest, WithNoNewsSectionsAPullEmptiesTheListAndEnds) {
    publishAsA(draftOfA(kBoardSection, "Soon without a section", "text"));
    showFeedOnB();
    ASSERT_EQ(shownIds().size(), 1u);
    // Both sections are switched off in the cloud, while the post itself is left alone; the list
    // must empty because of its section.
    for (const char* sectionId : {kBoardSection, kMembersSection}) {
        setCloud(std::string("sections/") + sectionId + "/details/availability_status", "DISABLED");
    }
    // B has to hear of the two changes before the pull, or the pull would still find news
    // sections.
    world_.drain();
    ASSERT_TRUE(robot().pullToRefresh("newsTable"));
    EXPECT_EQ(shownIds(), Ids{});
    EXPECT_EQ(rowCounts(), std::vector<int>{});
    // A pull that ended only when some section's posts arrived would keep spinning here, where no
    // section is left.
    robot().onMain([&] { EXPECT_FALSE(table()->refreshControl()->refreshing()) << "the pull ends"; });
}

TEST_F(NewsFeedTest, ARowOpensThePostPageAndAddOpensTheEditor) {
    const std::string postId = publishAsA(draftOfA(kBoardSection, "Open me", "text"));
    showFeedOnB();
    // Row 2 is the message (header 0, title 1, message 2), so the post opens from its text and not
    // just from its header.
    ASSERT_TRUE(robot().tapRow(table(), {0, 2}));
    robot().onMain([&] {
        auto page = std::dynamic_pointer_cast<MyPostDetailsViewController>(navigation->topViewController());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->postId(), postId);
        EXPECT_TRUE(page->hidesBottomBarWhenPushed());
    });
    EXPECT_TRUE(robot().existsText("Open me"));
    // The add button belongs to the feed, so the post page has to be closed first.
    ASSERT_TRUE(robot().tap("backButton"));
    ASSERT_TRUE(robot().tap("addNewsButton"));
    robot().onMain([&] {
        auto editor = std::dynamic_pointer_cast<MyPostModifierViewController>(navigation->topViewController());
        ASSERT_TRUE(editor);
        // A null post to modify is what tells a new post from the editing of an existing one.
        EXPECT_FALSE(editor->postToModify()) << "a new post";
        EXPECT_TRUE(editor->hidesBottomBarWhenPushed());
    });
}

TEST_F(NewsFeedTest, TheAuthorsPictureOpensTheAuthorsProfileWithTheSendRow) {
    publishAsA(draftOfA(kBoardSection, "Who wrote this", "text"));
    showFeedOnB();
    // The picture lies inside a row that opens the post page when tapped, so it has to handle the
    // tap itself.
    ASSERT_TRUE(row(0, 0).tap("profileImage"));
    world_.drain();
    robot().onMain([&] {
        auto profile = std::dynamic_pointer_cast<MyContactProfileViewController>(navigation->topViewController());
        ASSERT_TRUE(profile) << "the picture's tap opens the profile, not the post page";
        EXPECT_EQ(profile->user().details.userId, ana);
        EXPECT_EQ(profile->profileName()->text(), "Ana Rossi");
        EXPECT_TRUE(profile->sendEnabled());
        EXPECT_TRUE(profile->hidesBottomBarWhenPushed());
    });
    EXPECT_TRUE(robot().existsText(platform::localizedString("strlocUsersSendMessage")));
}

TEST_F(NewsFeedTest, TheTabBarRootShowsNoMenuButtonAndTheNewBadgeGoesOnceThePostIsOpened) {
    const std::string postId = publishAsA(draftOfA(kBoardSection, "Unopened", "text"));
    showRootOnB();
    ASSERT_TRUE(robot().tapTab(MyAppTabBarController::kTabNews));
    auto tabs = std::dynamic_pointer_cast<MyAppTabBarController>(root);
    robot().onMain([&] { feed = tabs->screens().newsViewController; });
    // Only the side-menu root gives the feed a menu button and its dot; under the tab bar neither
    // may exist.
    EXPECT_FALSE(feed->buttonLeft());
    EXPECT_FALSE(robot().exists("menuButton"));
    EXPECT_FALSE(robot().exists("badgeLateralMenu"));
    EXPECT_TRUE(row(0, 0).shows("newsLabel"));
    snapshot("news-tab-bar.png");

    // Seen in the list is not opened: the badge stays until B opens the post.
    robot().onMain([&] { feed->reloadData(); });
    robot().drain();
    EXPECT_TRUE(row(0, 0).shows("newsLabel"));
    // Marks the post as opened directly in the table instead of going through its page, so the
    // badge is tested apart from navigation.
    posts().setVisualized(postId, {});
    world_.drain();
    // The pull makes the visible row get drawn again from the stored state.
    ASSERT_TRUE(robot().pullToRefresh("newsTable"));
    EXPECT_FALSE(row(0, 0).shows("newsLabel"));
}

TEST_F(NewsFeedTest, TheSideMenuDotFollowsTheTotalBadge) {
    const std::string postId = publishAsA(draftOfA(kBoardSection, "Unopened", "text"));
    // Stored before the root is shown, because the root is built from the stored mode; the other
    // tests store none and get the tab bar.
    MyTandivo::dbManager().constantsDBManager()->insertUpdateConstant(
        ARCHITECTURE_MODE, {{"details", {{"constantId", ARCHITECTURE_MODE}, {"value", "LATERAL_MENU"}}}});
    showRootOnB();
    auto container = std::dynamic_pointer_cast<platform::ui::SideMenuController>(root);
    ASSERT_TRUE(container) << "the side menu is the stored mode's root";
    robot().onMain([&] { feed = MyLateralMenuViewController::instance()->screens().newsViewController; });
    ASSERT_TRUE(feed->badgeLateralMenu());
    robot().onMain([&] {
        // The total is checked first, so that a visible dot is known to match a count above zero.
        EXPECT_GT(MyTandivo::dataManager().unreadMessageManager()->getTotalBadge(), 0);
        EXPECT_FALSE(feed->badgeLateralMenu()->hidden()) << "an unopened news post counts";
    });
    snapshot("news-side-menu.png");

    posts().setVisualized(postId, {});
    robot().onMain([&] {
        // The test posts the update event itself, from a background queue; the dot must still be
        // up to date once the queues have drained.
        world_.world().globalQueue(platform::Priority::Background).async([] {
            platform::NotificationCenter::current().post(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
        });
    });
    robot().drain();
    robot().onMain([&] {
        EXPECT_EQ(MyTandivo::dataManager().unreadMessageManager()->getTotalBadge(), 0);
        EXPECT_TRUE(feed->badgeLateralMenu()->hidden());
    });
    ASSERT_TRUE(robot().tap("menuButton"));
    robot().onMain([&] { EXPECT_TRUE(container->menuShown()); });
}

}  // namespace
}  // namespace tandivo::test
