// Which messages the conversation screen opens with, where it opens, and paging back through the history.
#include <gtest/gtest.h>

#include "platform/ui/refresh_control.h"
#include "tests/messaging_ui/chat_screen_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

class ConversationLoadingTest : public OneToOneChatTest {
protected:
    // Bob sends "m1" .. "mN" a second apart; answers their ids.
    std::vector<std::string> bobSends(int count) {
        use("B");
        std::vector<std::string> ids;
        for (int n = 1; n <= count; ++n) {
            world_.advance(1000);
            ids.push_back(send(newMessage("c1", "1_V_1", "m" + std::to_string(n), {ana_})));
        }
        return ids;
    }

    static std::vector<std::string> texts(int from, int to) {
        std::vector<std::string> named;
        for (int n = from; n <= to; ++n) named.push_back("m" + std::to_string(n));
        return named;
    }

    // Pulls until the screen knows the history's start (a few pulls at most); then every message of the
    // busy history shows once.
    void pageBackToTheStartAndExpectEveryMessageOnce(const std::shared_ptr<MyConversationChatViewController>& screen) {
        for (int pull = 0; pull < 8 && !screen->noMorePreviousDBMessagesToLoad(); ++pull) {
            ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
            settle();
        }
        EXPECT_TRUE(screen->noMorePreviousDBMessagesToLoad());
        expectBusyHistoryOnce(shownTexts(screen));
    }

    // The table's visible height: its bounds above the bottom inset.
    double visibleHeight(const std::shared_ptr<MyConversationChatViewController>& screen) {
        double height = 0;
        robot("A").onMain([&] {
            height = screen->tableView()->bounds().height() - screen->tableView()->contentInset().bottom;
        });
        return height;
    }
};

TEST_F(ConversationLoadingTest, OpensWithTheOldestUnreadAtTheBottomAndReadsTheUnread) {
    const auto ids = bobSends(40);
    use("A");
    for (size_t n = 0; n < 37; ++n) messageTable().insertUpdateMessageWithNewStatus(ids[n], "READ");

    auto screen = open("A", "c1");
    // One page before the oldest unread, then everything from it on.
    EXPECT_EQ(shownTexts(screen), texts(13, 40));
    const int unreadRow = 38 - 13;
    EXPECT_NEAR(rowInView("A", screen, unreadRow).second, visibleHeight(screen), 0.5);
    for (size_t n = 37; n < 40; ++n) {
        EXPECT_EQ(storedStatus(ids[n]), "READ") << n;
        EXPECT_EQ(cloudReceipt("c1", ids[n], ana_), "READ") << n;
    }
    EXPECT_EQ(cloudReceipt("c1", ids[36], ana_), "RECEIVED") << "only the unread are read by the screen";
}

TEST_F(ConversationLoadingTest, WithoutUnreadOpensWithTheLastMessageAtTheBottom) {
    const auto ids = bobSends(30);
    use("A");
    for (const std::string& id : ids) messageTable().insertUpdateMessageWithNewStatus(id, "READ");

    auto screen = open("A", "c1");
    EXPECT_EQ(shownTexts(screen), texts(5, 30));
    EXPECT_NEAR(rowInView("A", screen, 25).second, visibleHeight(screen), 0.5);
}

TEST_F(ConversationLoadingTest, NothingStoredShowsTheNewestCloudPageAtItsNewestThenPagesBackToTheStart) {
    // Ana's phone follows nothing of c1: the history is in the cloud only.
    use("A");
    messages().stopSynchMessagesForConversation("c1");
    bobSends(60);
    use("A");
    ASSERT_TRUE(messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all()).empty());

    auto screen = open("A", "c1");
    EXPECT_EQ(shownTexts(screen), texts(36, 60));
    // As a stored history opens: the newest message at the bottom, in view.
    EXPECT_NEAR(rowInView("A", screen, 24).second, visibleHeight(screen), 0.5);

    robot("A").onMain([&] { screen->tableView()->refreshControl()->beginRefreshing(); });
    stack("A").snapshot("conversation_refreshing.png");
    robot("A").onMain([&] { screen->tableView()->refreshControl()->endRefreshing(); });

    ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
    settle();
    EXPECT_EQ(shownTexts(screen), texts(11, 60));
    // The formerly first row stays on top of the view.
    EXPECT_NEAR(rowInView("A", screen, 25).first, 0, 0.5);

    ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
    settle();
    EXPECT_EQ(shownTexts(screen), texts(1, 60));
    EXPECT_FALSE(screen->noMorePreviousDBMessagesToLoad());

    ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
    settle();
    EXPECT_EQ(shownTexts(screen), texts(1, 60));
    EXPECT_TRUE(screen->noMorePreviousDBMessagesToLoad());
    bool refreshing = true;
    robot("A").onMain([&] { refreshing = screen->tableView()->refreshControl()->refreshing(); });
    EXPECT_FALSE(refreshing);
}

// The page that opens the screen ends among the 25 messages of one millisecond: paging back lists the rest
// of them from the store.
TEST_F(ConversationLoadingTest, PagingBackFromTheStoreListsEveryMessageOfAMillisecondTheOpeningPageSplit) {
    use("B");
    sendBusyHistory("c1", ana_);
    use("A");
    for (const MyTD_Message& message : messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all())) {
        messageTable().insertUpdateMessageWithNewStatus(message.details.messageId, "READ");
    }
    auto screen = open("A", "c1");
    ASSERT_EQ(shownTexts(screen).size(), 26u) << "the last message and one page before it";
    pageBackToTheStartAndExpectEveryMessageOnce(screen);
}

// Nothing stored: the cloud's newest page ends among the 25 messages of one millisecond, and paging back
// brings the rest of them from the cloud.
TEST_F(ConversationLoadingTest, PagingBackFromTheCloudListsEveryMessageOfAMillisecondTheNewestPageSplit) {
    use("A");
    messages().stopSynchMessagesForConversation("c1");
    use("B");
    sendBusyHistory("c1", ana_);
    use("A");
    ASSERT_TRUE(messageTable().getMessagesForConversation("c1", MyTD_MessagesPageLimit::all()).empty());
    auto screen = open("A", "c1");
    ASSERT_EQ(shownTexts(screen).size(), 25u) << "the cloud's newest page";
    pageBackToTheStartAndExpectEveryMessageOnce(screen);
}

TEST_F(ConversationLoadingTest, AnEmptyPageOfflineDoesNotEndPaging) {
    bobSends(3);
    auto screen = open("A", "c1");
    ASSERT_EQ(shownTexts(screen), texts(1, 3));
    setOnline(false);
    ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
    settle();
    EXPECT_FALSE(screen->noMorePreviousDBMessagesToLoad()) << "the cloud could not be asked";
    setOnline(true);
    ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
    settle();
    EXPECT_TRUE(screen->noMorePreviousDBMessagesToLoad());
}

// An older page the store cannot fill, asked offline or with the link cut before the cloud answers: the
// stored part answers at once, the cloud's part ends with the link, and the spinner and the overlay stop
// instead of waiting for it. Nothing follows by itself once the link is back; a later pull is not blocked,
// brings the cloud's page and then finds the history's start.
TEST_F(ConversationLoadingTest, AnOlderPageThatNeedsTheCloudEndsWithTheLinkAndALaterPullWorks) {
    struct Case {
        const char* name;
        bool onlineAtThePull;
    };
    for (const Case& c : {Case{"offline at the pull", false}, Case{"the link cut before the cloud answers", true}}) {
        SCOPED_TRACE(c.name);
        const std::string conversationId = c.onlineAtThePull ? "cut" : "offline";
        share(conversationId, "1_V_1", {{"A", ana_}, {"B", bob_}});
        use("A");
        messages().stopSynchMessagesForConversation(conversationId);
        use("B");
        for (int n = 1; n <= 30; ++n) {
            world_.advance(1000);
            send(newMessage(conversationId, "1_V_1", "m" + std::to_string(n), {ana_}));
        }
        auto screen = open("A", conversationId);
        ASSERT_EQ(shownTexts(screen), texts(6, 30)) << "the cloud's newest page";
        const auto spinning = [&] {
            bool refreshing = true;
            bool overlayShown = true;
            robot("A").onMain([&] {
                refreshing = screen->tableView()->refreshControl()->refreshing();
                const auto hud = screen->progressOverlay().hud();
                overlayShown = hud && !hud->hidden();
            });
            return refreshing || overlayShown;
        };

        if (!c.onlineAtThePull) setOnline(false);
        robot("A").onMain([&] {
            auto& table = *screen->tableView();
            table.userTouchesDown();
            table.userDrags(table.minOffsetY() - table.contentOffset().y - platform::ui::RefreshControl::kTriggerDistance);
            table.userLifts(0);
        });
        if (c.onlineAtThePull) world_.world().setReachable(phone(), false);
        settle();
        EXPECT_FALSE(spinning()) << "the stored part, none here, answered at once and the cloud's part ended";
        world_.advance(60'000);
        EXPECT_EQ(shownTexts(screen), texts(6, 30));
        EXPECT_FALSE(screen->noMorePreviousDBMessagesToLoad()) << "the cloud could not answer";

        setOnline(true);
        settle();
        EXPECT_EQ(shownTexts(screen), texts(6, 30)) << "nothing follows by itself";
        ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
        settle();
        EXPECT_EQ(shownTexts(screen), texts(1, 30)) << "a later pull brought the cloud's page";
        EXPECT_FALSE(spinning());
        ASSERT_TRUE(robot("A").pullToRefresh("tableView"));
        settle();
        EXPECT_TRUE(screen->noMorePreviousDBMessagesToLoad()) << "and the next one found the history's start";
        EXPECT_FALSE(spinning());
        robot("A").onMain([&] { stack("A").navigation->pop(false); });
        settle();
    }
}

TEST_F(ConversationLoadingTest, AnEmptyConversationIsNeverScrolled) {
    auto screen = open("A", "c1");
    EXPECT_TRUE(shownTexts(screen).empty());
    double offset = 1;
    robot("A").onMain([&] { offset = screen->tableView()->contentOffset().y; });
    EXPECT_EQ(offset, 0);
}

TEST_F(ConversationLoadingTest, WithoutARecordOrAnOtherMemberTheHeaderKeepsItsPlaceholder) {
    // "c9" exists nowhere; "solo" is a one-to-one conversation whose only member is ana.
    shareConversation("solo", "1_V_1", {{ana_, "ACTIVE"}});
    use("A");
    storeSharedConversation("solo", "1_V_1", {{ana_, "ACTIVE"}});
    for (const char* conversationId : {"c9", "solo"}) {
        const size_t lookups = logLinesWith(log_, "MyTD_Users_Public_Manager:getUserPublic");
        auto screen = open("A", conversationId);
        EXPECT_TRUE(shownTexts(screen).empty()) << conversationId;
        EXPECT_EQ(screen->header()->titleUp()->text(), "") << conversationId;
        EXPECT_TRUE(screen->header()->hasIcon()) << conversationId;
        EXPECT_EQ(logLinesWith(log_, "MyTD_Users_Public_Manager:getUserPublic"), lookups) << conversationId;
        robot("A").onMain([&] { stack("A").navigation->pop(false); });
        settle();
    }
}

}  // namespace
}  // namespace tandivo::test
