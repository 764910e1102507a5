// The post rows B's feed shows: the unread badge asked only for an "OPEN" discussion row, the like toggle
// with its count and its failed write, the event date in several languages, a picture on its way and one
// that never comes, and reused cells that never show another post's answers while 300 posts scroll by.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "conversations/MyTD_Conversations_DBManager.h"
#include "conversations/MyTD_UnreadMessageCounter.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/string_tables.h"
#include "platform/net/url_handler_registry.h"
#include "platform/ui/activity_indicator.h"
#include "shell/ImageResources.h"
#include "posts/MyTD_Posts_DBManager.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/button.h"
#include "platform/ui/snapshot.h"
#include "posts_ui/MyPostEventProfileTableViewCell.h"
#include "posts_ui/MyPostPreviewFooterTableViewCell.h"
#include "platform/ui/image_view.h"
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"
#include "posts_ui/MyPostPreviewProfileTableViewCell.h"
#include "tests/posts_ui/news_fixture.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/ui_test.h"
#include "users/MyTD_Users_Private_DBManager.h"

namespace tandivo::test {
namespace {

using platform::ui::TableView;

struct BadgeCase {
    const char* name;
    const char* rowStatus;  // "" for no row
    int64_t unread;
    bool shown;
};
void PrintTo(const BadgeCase& c, std::ostream* out) { *out << c.name; }

class UnreadBadgeTest : public NewsFeedTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(UnreadBadgeTest, ShowsTheDiscussionsUnreadCountOnlyForAnOpenRow) {
    const BadgeCase& c = GetParam();
    // B's copy names the discussion (the rules let a writer name only a discussion made for the post).
    const std::string postId = publishAsA(draftOfA(kMembersSection, "Discussed", "text"));
    MyTD_Post stored = *MyTandivo::dbManager().postsDBManager()->getPostById(postId);
    stored.details.conversationId = "discussion1";
    MyTandivo::dbManager().postsDBManager()->insertUpdatePostDetails(stored.details);
    MyTandivo::dbManager().conversationsDBManager()->insertUpdateConversation(
        "discussion1", {{"details", {{"conversationId", "discussion1"}, {"conversation_type", "PUBLIC_GROUP"}}}});
    if (*c.rowStatus) {
        MyTD_User_Private_Conversation row;
        row.conversationId = "discussion1";
        row.conversation_type = "PUBLIC_GROUP";
        row.status = c.rowStatus;
        MyTandivo::dbManager().usersPrivateDBManager()->insertUpdateUserPrivateConversation(bob, row);
    }
    // The counters' number for the discussion, whatever the row says: only the row decides.
    MyTandivo::dataManager().unreadMessageManager()->addConversationCounter({"discussion1", "PUBLIC_GROUP", c.unread, 0});
    log_.clear();
    showFeedOnB();
    EXPECT_EQ(row(0, 0).shows("unreadLabel"), c.shown);
    if (c.shown) {
        EXPECT_EQ(row(0, 0).text("unreadLabel"), std::to_string(c.unread));
        auto header = row(0, 0).cell<MyPostPreviewProfileTableViewCell>();
        robot().onMain([&] {
            EXPECT_TRUE(header->unreadLabel()->clipsToBounds());
            EXPECT_EQ(header->unreadLabel()->cornerRadius(), header->unreadLabel()->frame().width() / 2);
        });
    }
    const bool asked = logLines("MyTD_Conversations_Manager:getConversation") > 0;
    EXPECT_EQ(asked, std::string(c.rowStatus) == "OPEN") << "the discussion is asked for only for an open row";
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadBadgeTest,
                         ::testing::Values(BadgeCase{"OpenWithSeven", "OPEN", 7, true},
                                           BadgeCase{"OpenWithNone", "OPEN", 0, false},
                                           BadgeCase{"LeftWithSeven", "LEFT", 7, false},
                                           BadgeCase{"NoRow", "", 7, false}),
                         [](const auto& test) { return std::string(test.param.name); });

class LikeTest : public NewsFeedTest {
protected:
    // A's post with three likes in the cloud, as B's phone receives it.
    void threeLikes() {
        setCloud("posts/liked", {{"details", {{"postId", "liked"}, {"sectionId", kMembersSection}, {"creatorId", ana},
                                              {"post_type", "TYPE_NORMAL"}, {"timestamp_creation", 5000}}},
                                 {"main", {{"title", "Three likes"}, {"message", "text"}}},
                                 {"counters", {{"counter_likes", 3}}}});
        world_.drain();
    }
    // The footer of the feed's only post (header, title, message, footer).
    RowFinder footer() { return row(0, 3); }
    void expectFooter(const std::string& likes, bool liked) {
        EXPECT_EQ(footer().text("likesLabel"), likes);
        EXPECT_EQ(footer().shows("buttonLikeYes"), liked);
        EXPECT_EQ(footer().shows("buttonLikeNo"), !liked);
    }
};

TEST_F(LikeTest, ALikeMovesTheCountInMemoryAndAReloadShowsTheStoredOne) {
    threeLikes();
    showFeedOnB();
    expectFooter("(3)", false);
    ASSERT_TRUE(footer().tap("buttonLikeNo"));
    expectFooter("(4)", true);
    ASSERT_TRUE(footer().tap("buttonLikeYes"));
    expectFooter("(3)", false);
    ASSERT_TRUE(footer().tap("buttonLikeNo"));
    expectFooter("(4)", true);
    EXPECT_FALSE(robot().application().alerts().current());

    // The stored counter is the cloud's, which a like does not move.
    ASSERT_TRUE(robot().pullToRefresh("newsTable"));
    expectFooter("(3)", true);
}

TEST_F(LikeTest, AFailedWriteShowsTheConnectionErrorAndTheFooterAsStored) {
    threeLikes();
    showFeedOnB();
    setOnline(false);
    ASSERT_TRUE(footer().tap("buttonLikeNo"));
    auto alert = robot().application().alerts().current();
    ASSERT_TRUE(alert) << "no alert for the failed write";
    EXPECT_EQ(alert->title(), platform::localizedString("strlocAlertErrorTitle"));
    EXPECT_EQ(alert->message(), platform::localizedString("strlocErrorConnection"));
    // The member's mark is kept on the phone, the count is the stored one.
    expectFooter("(3)", posts().isLike("liked"));
}

// The heart of a post's footer is drawn as large as the other marks of the row (20 points), though the
// whole height of the row takes the tap.
TEST_F(UiTest, TheFootersHeartIsTheSizeOfItsOtherMarks) {
    onMain([&] {
        auto footer = std::make_shared<MyPostPreviewFooterTableViewCell>();
        footer->setFrame({0, 0, 375, 40});
        footer->layoutIfNeeded();
        const auto heart = footer->buttonLikeNo();
        EXPECT_EQ(frameText(heart->frame()), "90 0 40 40");
        EXPECT_EQ(frameText(heart->frame().inset(heart->contentInsets())), "100 10 20 20");
        EXPECT_EQ(frameText(footer->iconComments()->frame()), "10 10 20 20");
        // What is drawn: the painted columns and rows of the heart span 20 points at most.
        const platform::media::Image drawn = platform::ui::Snapshot::render(*heart, 1);
        int left = drawn.width(), right = -1, top = drawn.height(), bottom = -1;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixel(x, y).a == 0) continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        ASSERT_GE(right, 0) << "no heart drawn";
        EXPECT_LE(right - left + 1, 20);
        EXPECT_LE(bottom - top + 1, 20);
    });
}

struct EventDateCase {
    const char* name;
    const char* language;
    int64_t eventMs;
    const char* shown;
};
void PrintTo(const EventDateCase& c, std::ostream* out) { *out << c.name; }

class EventDateTest : public ::testing::TestWithParam<EventDateCase> {};

TEST_P(EventDateTest, ShowsTheDayOverTheUpperCasedMonthCutToThreeCharacters) {
    TestWorld world;
    auto phone = world.devicePtr("phone");
    platform::DeviceScope scope(*phone);
    ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({GetParam().language}));
    ASSERT_FALSE(platform::LocaleSettings::current().setTimeZoneId("Europe/Rome"));
    EXPECT_EQ(MyPostEventProfileTableViewCell::eventDateText(GetParam().eventMs), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, EventDateTest,
    ::testing::Values(EventDateCase{"English", "en-US", 1772712000000, "05\nMAR"},
                      EventDateCase{"Italian", "it-IT", 1772712000000, "05\nMAR"},
                      // "März": the accented letter stays whole and is upper-cased.
                      EventDateCase{"German", "de-DE", 1772712000000, "05\nM\xC3\x84R"},
                      // Late on 31 December in UTC is already 1 January in Rome.
                      EventDateCase{"TheDevicesZone", "en-US", 1798759800000, "01\nJAN"},
                      EventDateCase{"NoDate", "en-US", 0, ""}),
    [](const auto& test) { return std::string(test.param.name); });

struct SlowPictureCase {
    const char* name;
    int status;    // what the held download finally answers
    bool arrives;  // whether the picture then replaces the placeholder
};
void PrintTo(const SlowPictureCase& c, std::ostream* out) { *out << c.name; }

class SlowPictureTest : public NewsFeedTest, public ::testing::WithParamInterface<SlowPictureCase> {};

TEST_P(SlowPictureTest, ThePlaceholderTurnsWhileThePictureIsOnItsWayAndStaysStillWithoutIt) {
    const SlowPictureCase& c = GetParam();
    // The thumbnail's download is held until the test answers it.
    std::vector<platform::net::UrlReply> held;
    auto served = world_.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
        "https://slow.test/", [&](const platform::net::UrlRequest&, platform::net::UrlReply reply) {
            held.push_back(std::move(reply));
        });
    use("B");
    postTable().insertUpdatePost(
        "slow", {{"details", {{"postId", "slow"}, {"sectionId", kMembersSection}, {"creatorId", ana},
                              {"post_type", "TYPE_NORMAL"}, {"timestamp_creation", 5000}}},
                 {"main", {{"title", "Slides"},
                           {"medias", {{"m1", {{"mediaId", "m1"}, {"sequence", 1},
                                               {"thumbnail_url", "https://slow.test/m1_thumb"}}}}}}}});
    MyTD_Media entry;
    entry.mediaId = MyTD_Media_Manager::getPost_MediaId("slow", "m1");
    entry.ownerId = bob;
    entry.media_type = "IMAGE";
    entry.thumbnail_url = "https://slow.test/m1_thumb";
    entry.setThumbnailNotValid();
    entry.setDataNotValid();
    MyTandivo::dbManager().mediaDBManager()->insertUpdateMedia(entry);
    world_.drain();
    showFeedOnB();

    int rows = 0;
    robot().onMain([&] { rows = table()->numberOfRows(0); });
    std::shared_ptr<MyPostPreviewMediaTableViewCell> picture;
    for (int i = 0; i < rows && !picture; ++i) picture = row(0, i).cell<MyPostPreviewMediaTableViewCell>();
    ASSERT_TRUE(picture) << "no picture row";
    ASSERT_FALSE(held.empty()) << "the thumbnail is not asked for";
    const platform::media::Image placeholder = ImageResources::imageNamed("empty_image.png");
    robot().onMain([&] {
        EXPECT_EQ(picture->mediaImageView()->image(), placeholder) << "an empty block while the picture comes";
        EXPECT_TRUE(picture->thumbnailLoading()->animating());
        EXPECT_FALSE(picture->thumbnailLoading()->hidden());
    });
    if (c.arrives) snapshot("news-picture-loading.png");

    // Every request the fills made answers alike; a picture that came may fill the row again from the cache.
    const platform::Bytes thumbnail =
        *platform::media::Image(320, 160, platform::media::Rgba{0x20, 0x60, 0xA0, 0xFF}).encodePng().value;
    while (!held.empty()) {
        const std::vector<platform::net::UrlReply> answering = std::move(held);
        held.clear();
        for (const auto& reply : answering) reply({.status = c.status, .body = thumbnail});
        world_.drain();
    }
    robot().onMain([&] {
        ASSERT_TRUE(picture->mediaImageView()->image());
        EXPECT_EQ(picture->mediaImageView()->image() == placeholder, !c.arrives);
        if (c.arrives) {
            EXPECT_EQ(picture->mediaImageView()->image()->pixel(0, 0).b, 0xA0);
        }
        EXPECT_FALSE(picture->thumbnailLoading()->animating()) << "nothing is loading any more";
        EXPECT_TRUE(picture->thumbnailLoading()->hidden());
    });
    if (!c.arrives) snapshot("news-picture-failed.png");
}

INSTANTIATE_TEST_SUITE_P(Rows, SlowPictureTest,
                         ::testing::Values(SlowPictureCase{"Arrives", 200, true},
                                           SlowPictureCase{"Missing", 404, false},
                                           SlowPictureCase{"ServerFails", 500, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(NewsFeedTest, ScrolledCellsShowOnlyTheirOwnPostsAuthorAndThumbnail) {
    constexpr int kPosts = 300;
    use("B");
    for (int i = 0; i < kPosts; ++i) {
        const std::string n = std::to_string(i);
        setCloud("users/author" + n + "/public/details",
                 {{"userId", "author" + n}, {"firstname", "Author"}, {"lastname", n}});
        nlohmann::json post = {{"details", {{"postId", "p" + n}, {"sectionId", kMembersSection},
                                            {"creatorId", "author" + n}, {"post_type", "TYPE_NORMAL"},
                                            {"timestamp_creation", 1000000 + i}}},
                               {"main", {{"title", "Post " + n}}}};
        if (i % 3 == 0) {
            post["main"]["medias"]["m" + n] = {{"mediaId", "m" + n}, {"sequence", 1},
                                               {"thumbnail_url", "https://files.example/m" + n + "_thumb"}};
        }
        // Stored on B's phone as a restart finds them: B has none of the authors yet.
        postTable().insertUpdatePost("p" + n, post);
        if (i % 3 == 0) {
            cacheThumbnailOnB("p" + n, "m" + n,
                              {static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i / 256), 200, 255});
        }
    }
    world_.drain();
    showFeedOnB();

    // Scrolled in steps with no answer delivered in between, then every answer at once.
    size_t mostShown = 0;
    robot().onMain([&] {
        for (double y = 0; y < table()->contentSize().height; y += 180) {
            table()->setContentOffset({0, y});
            table()->layoutIfNeeded();
            mostShown = std::max(mostShown, table()->visibleCells().size());
        }
        table()->setContentOffset({0, table()->contentSize().height / 2});
        table()->layoutIfNeeded();
    });
    robot().drain();
    robot().onMain([&] {
        int headers = 0;
        for (const auto& indexPath : table()->indexPathsForVisibleRows()) {
            const auto cell = table()->cellForRow(indexPath);
            const std::string postId = feed->toShow()[static_cast<size_t>(indexPath.section)].details.postId;
            const std::string n = postId.substr(1);
            if (auto header = std::dynamic_pointer_cast<MyPostPreviewProfileTableViewCell>(cell)) {
                ++headers;
                EXPECT_EQ(header->post()->details.postId, postId);
                EXPECT_EQ(header->profileName()->text(), "Author " + n) << postId;
            }
            if (auto picture = std::dynamic_pointer_cast<MyPostPreviewMediaTableViewCell>(cell)) {
                ASSERT_TRUE(picture->mediaImageView()->image()) << postId;
                const int i = std::stoi(n);
                EXPECT_EQ(picture->mediaImageView()->image()->pixel(0, 0).r, i % 256) << postId;
            }
        }
        EXPECT_GT(headers, 0);
        // Cells are reused: no more are made than fit at once, plus one of each kind.
        EXPECT_LE(table()->cellsMade(), static_cast<int>(mostShown) + 6);
    });
}

}  // namespace
}  // namespace tandivo::test
