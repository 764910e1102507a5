// B's sponsor news, opened from the sponsor page: the posts of B's and the catch-all sponsor sections
// newest first, always under the author's header, the pull with no sponsor section, and its two pushes.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "posts_ui/MyPostModifierViewController.h"
#include "posts_ui/MyPostPreviewProfileTableViewCell.h"
#include "posts_ui/MyPostPreviewTitleTableViewCell.h"
#include "posts_ui/MySponsorNewsViewController.h"
#include "tests/posts_ui/sponsor_fixture.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;

class SponsorNewsTest : public SponsorPageTest {
protected:
    // B's sponsor news, opened from the sponsor page's row.
    std::shared_ptr<MySponsorNewsViewController> openNews() {
        sponsorConstant(MySponsorViewController::kSponsorSectionConstant, "ENABLED");
        showSponsorOnB();
        return openMenuRow<MySponsorNewsViewController>({2, 0});
    }
    Ids listed(const std::shared_ptr<MySponsorNewsViewController>& news) {
        Ids shownIds;
        robot().onMain([&] { shownIds = ids(news->toShow()); });
        return shownIds;
    }
};

TEST_F(SponsorNewsTest, ListsBsAndTheCatchAllSponsorSectionsNewestFirstAnEventUnderItsAuthor) {
    sponsorSection("sponsor-b", "b");
    sponsorSection("sponsor-c", "c");
    sponsorPost("oldest", kSponsorSection, 1000, "For everyone");
    sponsorPost("newest", "sponsor-b", 4000, "For b");
    sponsorPost("event", "sponsor-b", 3000, "Congress", "TYPE_EVENT");
    sponsorPost("other-specialization", "sponsor-c", 5000, "For c");
    sponsorPost("not-sponsored", kNormalSection, 6000, "Plain news");
    auto news = openNews();
    ASSERT_TRUE(news);
    EXPECT_EQ(listed(news), (Ids{"newest", "event", "oldest"}));
    robot().onMain([&] { EXPECT_EQ(news->pageTitle(), platform::localizedString("strlocSponsor_News")); });

    RowFinder header(robot(), news->tableView(), {1, 0});
    EXPECT_TRUE(header.cell<MyPostPreviewProfileTableViewCell>()) << "the author's header, not the event's";
    auto title = RowFinder(robot(), news->tableView(), {1, 1}).cell<MyPostPreviewTitleTableViewCell>();
    ASSERT_TRUE(title);
    robot().onMain([&] { EXPECT_EQ(title->labelTitle()->text(), "Congress"); });
    // Header, title, message, footer.
    const auto rows = heights(news->tableView());
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rows[1].size(), 4u);
    EXPECT_EQ(rows[1][0], 60);
    EXPECT_GT(rows[1][1], 0) << "the event's title row has its own height";
    EXPECT_EQ(rows[1][3], 30);
    snapshot("sponsor-news.png");
}

// Twenty-five posts in each of B's and the catch-all sponsor sections, "s00" to "s49" a millisecond apart and
// alternating between them: the list reads each section twenty rows at a time, down to where both were read,
// and the rest as the member reaches the end.
TEST_F(SponsorNewsTest, ReadsAPageAtATimeAcrossTheSponsorSections) {
    sponsorSection("sponsor-b", "b");
    for (int n = 0; n < 50; ++n) {
        sponsorPost((n < 10 ? "s0" : "s") + std::to_string(n), n % 2 == 0 ? kSponsorSection : "sponsor-b", 1000 + n,
                    "post");
    }
    auto news = openNews();
    ASSERT_TRUE(news);
    Ids shown = listed(news);
    ASSERT_EQ(shown.size(), 39u) << "the catch-all section's twentieth, s10, waits for the next page";
    EXPECT_EQ(shown.front(), "s49");
    EXPECT_EQ(shown.back(), "s11");
    ASSERT_TRUE(robot().scrollToEdge("sponsorNewsTable", UiRobot::ScrollEdge::End));
    robot().drain();
    shown = listed(news);
    ASSERT_EQ(shown.size(), 50u);
    EXPECT_EQ(Ids(shown.end() - 3, shown.end()), (Ids{"s02", "s01", "s00"}));
}

TEST_F(SponsorNewsTest, WithoutASponsorSectionAPullEmptiesTheListAndEnds) {
    sponsorPost("only", kSponsorSection, 1000, "Only one");
    auto news = openNews();
    ASSERT_TRUE(news);
    EXPECT_EQ(listed(news), Ids{"only"});
    setCloud(std::string("sections/") + kSponsorSection + "/details/availability_status", "DISABLED");
    world_.drain();
    ASSERT_TRUE(robot().pullToRefresh("sponsorNewsTable"));
    EXPECT_EQ(listed(news), Ids{});
    robot().onMain([&] {
        EXPECT_EQ(news->tableView()->numberOfSections(), 0);
        EXPECT_FALSE(news->tableView()->refreshControl()->refreshing()) << "the pull ends";
    });
}

TEST_F(SponsorNewsTest, ARowOpensThePostPageAndAddTheEditorBothKeepingTheBottomBarSetting) {
    sponsorPost("only", kSponsorSection, 1000, "Only one");
    auto news = openNews();
    ASSERT_TRUE(news);
    ASSERT_TRUE(robot().tapRow(news->tableView(), {0, 1}));
    auto details = shown<MyPostDetailsViewController>();
    ASSERT_TRUE(details);
    robot().onMain([&] {
        EXPECT_EQ(details->postId(), "only");
        EXPECT_FALSE(details->hidesBottomBarWhenPushed());
    });
    // The post page hides the navigation bar; back on the list, its add button is there again.
    ASSERT_TRUE(robot().tap("backButton"));
    ASSERT_TRUE(robot().tap("addNewsButton"));
    auto editor = shown<MyPostModifierViewController>();
    ASSERT_TRUE(editor);
    robot().onMain([&] { EXPECT_FALSE(editor->hidesBottomBarWhenPushed()); });
}

}  // namespace
}  // namespace tandivo::test
