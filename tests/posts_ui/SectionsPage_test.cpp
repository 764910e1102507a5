// The sections page: B's own sections by sequence under the my-posts and favourites rows, the two
// layouts and their heights, the badge rule, the card colours, live section changes while visible, and
// the list each row opens.
#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/snapshot.h"
#include "posts/MyTD_Sections_NetworkManager.h"
#include "posts_ui/MyPostPreviewFooterTableViewCell.h"
#include "posts_ui/MySectionBadgeTableViewCell.h"
#include "posts_ui/MySectionCountersTableViewCell.h"
#include "posts_ui/MySectionTableViewCell.h"
#include "users/MyTD_Login_Manager.h"
#include "tests/posts_ui/sections_fixture.h"
#include "tests/support/ui/frame_text.h"

namespace tandivo::test {
namespace {

using Titles = std::vector<std::string>;
using Heights = std::vector<std::vector<double>>;
// No real row can have a negative height, so -1 can stand in an expected list for a row whose
// height depends on its text.
constexpr double kAuto = -1;

TEST_F(SectionsPageTest, ListsBsOwnSectionsBySequenceAfterTheTwoFixedRows) {
    // The sections arrive as 3, 1, 2, so the expected order can't come from arrival order. The one
    // for "c" has sequence 0 and would head the list if sections were not filtered by
    // specialization.
    worldSection("s3", "b", 3, "Third");
    worldSection("s1", "b", 1, "First");
    worldSection("s2", "b", 2, "Second");
    worldSection("c1", "c", 0, "Not for B");
    showSectionsOnB();
    EXPECT_EQ(sectionTitles(), (Titles{"First", "Second", "Third"}));
    robot().onMain([&] {
        EXPECT_EQ(page()->currentSpecializationVisualized(), "b");
        // Each fixed row is a table section of its own, so 2 + 3 sections of B make 5, and B's
        // first section sits at index 2 throughout these tests.
        EXPECT_EQ(page()->tableView()->numberOfSections(), 5);
    });
    RowFinder myPosts(robot(), page()->tableView(), {0, 0});
    EXPECT_EQ(myPosts.text("myTextLabel"), "I miei post");
    EXPECT_FALSE(myPosts.shows("unreadLabel")) << "no badge at 0";
    RowFinder favourites(robot(), page()->tableView(), {1, 0});
    EXPECT_EQ(favourites.text("myTextLabel"), "I miei preferiti");
    EXPECT_FALSE(favourites.shows("unreadLabel"));
    snapshot("sections-list-mode.png");
}

TEST_F(SectionsPageTest, TheLayoutConstantChoosesRowsAndHeights) {
    worldSection("s1", "b", 1, "First");
    // One inner list per table section: the two fixed rows at 50 points, then the rows of "First".
    // The list layout gives it three rows, the card layout two.
    const Heights list = {{50}, {50}, {80, kAuto, 30}};
    const Heights cards = {{50}, {50}, {180, 30}};
    struct Case {
        std::optional<std::string> value;
        Heights expected;
    };
    // The absent value has to come first: nothing in the loop takes a mode back once it is set, so
    // a later pass would still see the previous one. Absent means the list layout, while an
    // unknown or even an empty value means cards. Ending on a card case also leaves that layout on
    // screen for the snapshot.
    for (const Case& c : {Case{std::nullopt, list}, Case{"VISUALIZATION_MODE_1", list}, Case{"X", cards},
                          Case{"", cards}}) {
        SCOPED_TRACE(c.value.value_or("(absent)"));
        if (c.value) visualizationMode(*c.value);
        showSectionsOnB();
        Heights shown = heights(page()->tableView());
        // The description row measures its text: only that it is there and not empty counts.
        if (c.expected == list && shown.size() == 3 && shown[2].size() == 3) {
            // The size checks around this keep a layout with missing rows from being indexed out
            // of range; it then fails in the whole comparison below, which prints both lists.
            EXPECT_GT(shown[2][1], 0);
            shown[2][1] = kAuto;
        }
        EXPECT_EQ(shown, c.expected);
    }
    snapshot("sections-card-mode.png");
}

TEST_F(SectionsPageTest, CardColoursFollowTheSectionOrTheDefaults) {
    using platform::ui::Color;
    struct Case {
        std::string value;
        Color expected;
    };
    // Dark gray is the result of no other case, so getting it back proves the fallback was used.
    // Only the empty string takes it: unreadable text gives black instead, and the leading # is
    // optional.
    const Color fallback = Color::darkGray();
    for (const Case& c : {Case{"", fallback}, Case{"TRASPARENT", Color::clear()}, Case{"#FF0000", Color::red()},
                          Case{"00FF00", Color::green()}, Case{"nonsense", Color::black()}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MySectionTableViewCell::cardColor(c.value, fallback), c.expected);
    }
    // Any value other than VISUALIZATION_MODE_1 selects cards. It is set before the page is shown
    // so that the first layout already uses it.
    visualizationMode("CARDS");
    std::string description;
    // 40 times 5 characters makes 200, as long as the title, but with spaces to break at. The
    // title is one unbroken word, so both kinds of text are checked for the ellipsis.
    for (int n = 0; n < 40; ++n) description += "dddd ";
    // Each of the four colours takes a different path: with #, without it, the transparent word,
    // and empty for the cell's default.
    worldSection("red", "b", 1, std::string(200, 'T'),
                 {{"description", description}, {"color_title_text", "#FFFFFF"}, {"color_title_back", "FF0000"},
                  {"color_desc_text", "TRASPARENT"}, {"color_desc_back", ""}});
    showSectionsOnB();
    robot().onMain([&] {
        // The frames and text lines read below exist only once the cells have been laid out.
        robot().application().layoutNow();
        auto card = std::dynamic_pointer_cast<MySectionTableViewCell>(page()->tableView()->cellForRow({2, 0}));
        ASSERT_TRUE(card);
        EXPECT_EQ(card->titleText()->textColor(), Color::white());
        EXPECT_EQ(card->titleBack()->backgroundColor(), Color::red());
        EXPECT_EQ(card->descriptionText()->textColor(), Color::clear());
        EXPECT_EQ(card->descriptionBack()->backgroundColor(), MySectionTableViewCell::kDefaultDescBack);
        // The label keeps the whole text; only its drawn lines are shortened.
        EXPECT_EQ(card->descriptionText()->text(), description);
        // The 36-point title band holds one line of 19.2 points, the 48-point description band three of
        // 15.6: a text longer than that ends in "…" at the band's last line instead of being clipped.
        const auto endsInEllipsis = [](const platform::ui::Label& label) {
            const std::string last = label.textLayout().lineTexts().back();
            // The ellipsis takes three bytes in UTF-8, hence the last three. The size is tested
            // first because size() - 3 would wrap around on a shorter line and substr would throw.
            return last.size() >= 3 && last.substr(last.size() - 3) == "\u2026";
        };
        for (const auto& [label, band, lines] :
             {std::tuple{card->titleText(), card->titleBack(), size_t{1}},
              std::tuple{card->descriptionText(), card->descriptionBack(), size_t{3}}}) {
            // 36 / 19.2 is 1.9 and 48 / 15.6 is 3.1, so one and three whole lines fit.
            EXPECT_EQ(label->textLayout().lines.size(), lines) << label->identifier();
            EXPECT_TRUE(endsInEllipsis(*label)) << label->identifier();
            EXPECT_LE(label->textLayout().size.height, band->frame().height()) << label->identifier();
        }
        // No thumbnail: the placeholder at its own size in the middle of a plain ground, not stretched
        // over the card (which drew it across the whole width, its edges in steps).
        const auto picture = card->cardImageView();
        // At scale 1 a pixel is a point, so positions taken from the frame can index the image
        // directly.
        const platform::media::Image drawn = platform::ui::Snapshot::render(*picture, 1);
        const int middle = static_cast<int>(picture->frame().height() / 2);
        EXPECT_EQ(drawn.pixel(2, middle), (platform::media::Rgba{0xEF, 0xEF, 0xF4, 255}));
        EXPECT_EQ(drawn.pixel(drawn.width() - 3, middle), (platform::media::Rgba{0xEF, 0xEF, 0xF4, 255}));
        // The centre must differ from the ground, or an empty view would pass the two edge checks.
        EXPECT_NE(drawn.pixel(drawn.width() / 2, middle), (platform::media::Rgba{0xEF, 0xEF, 0xF4, 255}));
    });
    snapshot("sections-coloured-card.png");
}

// Each counter of a section shows beside the mark a post's footer gives the same counter, so the three
// "(n)" read as messages, likes and openings, in the footer's order; each mark and number in its third.
TEST_F(SectionsPageTest, EachSectionCounterShowsBesideTheMarkOfAPostsFooter) {
    worldSection("s1", "b", 1, "First");
    showSectionsOnB();
    robot().onMain([&] {
        robot().application().layoutNow();
        auto counters = std::dynamic_pointer_cast<MySectionCountersTableViewCell>(page()->tableView()->cellForRow({2, 2}));
        ASSERT_TRUE(counters);
        const auto footer = std::make_shared<MyPostPreviewFooterTableViewCell>();
        // The expected images come from a real footer, so changing a mark in only one of the two
        // cells fails here.
        EXPECT_EQ(counters->likesIcon()->image(), *footer->buttonLikeNo()->image(platform::ui::ControlState::Normal));
        EXPECT_EQ(counters->visualizationsIcon()->image(), footer->iconVisualizationNo()->image());
        EXPECT_EQ(counters->commentsIcon()->image(), footer->iconComments()->image());
        // 375 points in thirds of 125; marks of 20 centred in the 30-point row, numbers 4 points after them.
        EXPECT_EQ(frameText(counters->commentsIcon()->frame()), "12 5 20 20");
        // 12 + 20 + 4 puts the number at 36, and 125 - 36 leaves it 89 points. The other two pairs
        // are the same, moved by 125 and 250.
        EXPECT_EQ(frameText(counters->commentsLabel()->frame()), "36 0 89 30");
        EXPECT_EQ(frameText(counters->likesIcon()->frame()), "137 5 20 20");
        EXPECT_EQ(frameText(counters->likesLabel()->frame()), "161 0 89 30");
        EXPECT_EQ(frameText(counters->visualizationsIcon()->frame()), "262 5 20 20");
        EXPECT_EQ(frameText(counters->visualizationsLabel()->frame()), "286 0 89 30");
    });
}

// A count of thousands shows whole too, in a badge as wide as it needs.
TEST_F(SectionsPageTest, TheBadgeShowsOnlyACountAboveZero) {
    showSectionsOnB();
    robot().onMain([&] {
        auto cell = std::make_shared<MySectionBadgeTableViewCell>();
        cell->setFrame({0, 0, 375, 44});
        for (const auto& [count, text] :
             std::vector<std::pair<int64_t, std::string>>{{12, "12"}, {0, ""}, {-3, ""}, {12345, "12345"}}) {
            // The same cell takes all the counts in turn, as a reused one would: 0 after 12 must
            // clear the old number, and 12345 after -3 must bring the badge back.
            cell->setUnreadNum(count);
            cell->layoutIfNeeded();
            EXPECT_EQ(cell->unreadLabel()->hidden(), count <= 0) << count;
            EXPECT_EQ(cell->unreadLabel()->text(), text) << count;
            EXPECT_FALSE(cell->unreadLabel()->textLayout().truncated) << count;
        }
    });
}

TEST_F(SectionsPageTest, SectionsAddedOrRenamedWhileVisibleShowWithoutAPull) {
    worldSection("s1", "b", 1, "First");
    showSectionsOnB();
    // The counter keeps running from the first showing, so only the difference from here on
    // counts.
    const int before = page()->reloads();
    worldSection("s2", "b", 2, "Added");
    setCloud("sections/s1/details/title", "Renamed");
    world_.drain();
    robot().drain();
    EXPECT_EQ(sectionTitles(), (Titles{"Renamed", "Added"}));
    // Two changes were made, so two reloads are the most they may cost; fewer is fine if they fall
    // in one turn.
    EXPECT_LE(page()->reloads(), before + 2) << "one reload per main-queue turn";
}

TEST_F(SectionsPageTest, ManySectionEventsTogetherReloadOnce) {
    showSectionsOnB();
    const int before = page()->reloads();
    robot().onMain([&] {
        world_.world().globalQueue(platform::Priority::Background).async([] {
            // Even and odd turns post different events, 100 of each, so both kinds have to share a
            // single pending reload.
            for (int i = 0; i < 200; ++i) {
                platform::NotificationCenter::current().post(
                    i % 2 ? MyTD_EVENT_SECTIONS_UPDATED : MyTD_EVENT_SECTIONS_UPDATED_COUNTERS, {});
            }
        });
    });
    robot().drain();
    // Exactly one: no reload at all would mean the events were missed.
    EXPECT_EQ(page()->reloads(), before + 1);
}

TEST_F(SectionsPageTest, AnotherMemberLoggedInOnTheSameDeviceSeesTheirOwnSections) {
    worldSection("s1", "b", 1, "For B");
    worldSection("c1", "c", 1, "For C");
    showSectionsOnB();
    // Without B's list on screen first, the last check would not prove that anything was replaced.
    ASSERT_EQ(sectionTitles(), Titles{"For B"});
    robot().onMain([&] { MyTandivo::loginManager().logout(nullptr); });
    robot().drain();
    std::string carl;
    // The answer is written into carl by reference, so the queue is drained before carl is read.
    // The login steps and the specialization that follow depend on that id.
    phone().shared<platform::cloud::AuthClient>().signUp("carl@example.com", "secret1", [&](const auto& answer) {
        if (answer.ok()) carl = answer.value->uid;
    });
    world_.drain();
    ASSERT_FALSE(carl.empty());
    logged().initialize();
    runLoginStart();
    specializationOf(carl, "c");
    // The same page of the same root, shown again for C.
    robot().onMain([&] { page()->reloadData(); });
    // B's section still exists in the cloud, so it must be left out because of who is logged in.
    EXPECT_EQ(sectionTitles(), Titles{"For C"});
}

TEST_F(SectionsPageTest, ASectionOpensItsPostsNewestFirst) {
    worldSection("s1", "b", 1, "Cardiology");
    use("B");
    MyTD_Post older = draft("s1", "older");
    ASSERT_FALSE(publish(older).error);
    // A second between the two posts gives them different creation times; with equal ones, newest
    // first would not settle their order.
    world_.advance(kSecondMs);
    MyTD_Post newer = draft("s1", "newer");
    ASSERT_FALSE(publish(newer).error);
    showSectionsOnB();
    ASSERT_TRUE(robot().tapRow(page()->tableView(), {2, 0}));
    ASSERT_TRUE(list());
    EXPECT_EQ(listedIds(), (std::vector<std::string>{newer.details.postId, older.details.postId}));
    robot().onMain([&] {
        EXPECT_EQ(list()->mode(), MyPostSectionViewController::Mode::Section);
        EXPECT_EQ(list()->pageTitle(), "Cardiology");
    });
    EXPECT_TRUE(robot().exists("addPostButton"));
    const Heights rows = heights(list()->tableView());
    ASSERT_FALSE(rows.empty());
    // The newest post's rows end with the footer.
    EXPECT_EQ(rows[0].back(), MyPostSectionViewController::kFooterHeight);
    snapshot("sections-post-list.png");
}

}  // namespace
}  // namespace tandivo::test
