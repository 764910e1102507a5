// The conversation screen over a history: opening around the oldest unread message, paging older
// messages until the start, the cloud's page when nothing is stored, an older page the link cuts off, a
// group's header and bubbles, and a text sent offline.
#include <algorithm>

#include "platform/ui/alert_controller.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_size_setting.h"
#include "platform/ui/label.h"
#include "tests/alt_conversation/conversation_screen_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using platform::ui::Label;

class ConversationHistoryTest : public ConversationScreenTest {
protected:
    // B sends count texts "m<first>" .. one second apart; A's phone stores them as they arrive.
    void bobSends(int first, int count) {
        use("B");
        for (int i = first; i < first + count; ++i) {
            sendText("m" + std::to_string(i));
            world_.advance(1000);
        }
        use("A");
    }

    // The texts of the items in view.
    std::vector<std::string> visibleTexts(OpenedConversation& opened) {
        std::vector<std::string> texts;
        opened.robot->onMain([&] {
            const auto shown = opened.screen->getAllMessagesShown();
            for (int item : opened.screen->collectionView()->indexesForVisibleItems()) {
                texts.push_back(shown.at(static_cast<size_t>(item)).details.text);
            }
        });
        return texts;
    }

    // Drags past the oldest shown message and lets go.
    void overscrollOlder(OpenedConversation& opened) {
        ASSERT_TRUE(opened.robot->scrollToEdge("chatList", UiRobot::ScrollEdge::End));
        ASSERT_TRUE(opened.robot->pullPastEnd("chatList", UiRobot::ScrollEdge::End, 150));
        ASSERT_TRUE(opened.robot->lift("chatList"));
        world_.drain();
    }

    // Overscrolls until the screen knows the history's start (a few times at most); then every message of
    // the busy history shows once.
    void pageBackToTheStartAndExpectEveryMessageOnce(OpenedConversation& opened) {
        const auto atStart = [&] {
            bool reached = false;
            opened.robot->onMain([&] { reached = opened.screen->noMorePreviousDBMessagesToLoad(); });
            return reached;
        };
        for (int pull = 0; pull < 8 && !atStart(); ++pull) overscrollOlder(opened);
        EXPECT_TRUE(atStart());
        std::vector<std::string> oldestFirst = opened.texts();
        std::reverse(oldestFirst.begin(), oldestFirst.end());
        expectBusyHistoryOnce(oldestFirst);
    }

    // A's phone stores nothing of the 30 texts B sent; A opens on the cloud's newest page and asks for an
    // older one offline, or online with the link cut before the cloud answers: the stored part (none) answers
    // at once and the cloud's part ends with the link, so the overlay goes and a later page is not blocked.
    // Nothing follows by itself once the link is back; a later page brings the cloud's messages and the next
    // one finds the history's start.
    void olderPageEndsWithTheLink(bool onlineAtTheAsk) {
        share("1_V_1", {{"B", bob_}});
        const nlohmann::json info = infoNode(kChat, "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
        setCloud(std::string("conversations/") + kChat + "/info", info);
        bobSends(1, 30);
        storeConversation(kChat, "1_V_1");
        conversationTable().insertUpdateConversation(kChat, info);
        OpenedConversation a = open("A");
        ASSERT_EQ(a.texts().size(), 25u) << "the cloud's newest page";
        ASSERT_EQ(a.texts().back(), "m6");
        const auto waiting = [&] {
            bool busy = true;
            a.robot->onMain([&] {
                const auto hud = a.screen->progressOverlay().hud();
                busy = a.screen->checkingPreviousMessages() || (hud && !hud->hidden());
            });
            return busy;
        };

        if (!onlineAtTheAsk) setOnline(false);
        a.robot->onMain([&] { a.screen->fetchPreviousMessages(); });
        if (onlineAtTheAsk) world_.world().setReachable(phone(), false);
        world_.drain();
        EXPECT_FALSE(waiting()) << "the overlay went and a later page may be asked";
        world_.advance(60'000);
        EXPECT_EQ(a.texts().size(), 25u);
        a.robot->onMain([&] { EXPECT_FALSE(a.screen->noMorePreviousDBMessagesToLoad()) << "the cloud could not answer"; });

        setOnline(true);
        EXPECT_EQ(a.texts().size(), 25u) << "nothing follows by itself";
        overscrollOlder(a);
        ASSERT_EQ(a.texts().size(), 30u) << "a later page brought the cloud's messages";
        EXPECT_EQ(a.texts().back(), "m1");
        overscrollOlder(a);
        a.robot->onMain([&] { EXPECT_TRUE(a.screen->noMorePreviousDBMessagesToLoad()) << "the next one found the start"; });
        EXPECT_FALSE(waiting());
    }
};

TEST_F(ConversationHistoryTest, AnOlderPageAskedOfflineEndsWithTheLinkAndALaterPageWorks) {
    olderPageEndsWithTheLink(false);
}

TEST_F(ConversationHistoryTest, AnOlderPageWhoseLinkIsCutBeforeTheCloudAnswersEndsAndALaterPageWorks) {
    olderPageEndsWithTheLink(true);
}

TEST_F(ConversationHistoryTest, OpensOnOldestUnreadAndPagesOlderUntilTheStart) {
    shareOneToOne();
    bobSends(1, 57);
    for (const auto& message : messageTable().getMessagesForConversation(kChat, MyTD_MessagesPageLimit::all())) {
        messages().readMessage(message.details.messageId);
    }
    world_.drain();
    bobSends(58, 3);
    ASSERT_EQ(storedStatus(messageTable().getFirstUnreadMessageForConversation(kChat)->details.messageId), "RECEIVED");

    OpenedConversation a = open("A");
    std::vector<std::string> texts = a.texts();
    ASSERT_EQ(texts.size(), 28u);  // 25 older, the oldest unread, the 2 newer
    EXPECT_EQ(texts.front(), "m60");
    EXPECT_EQ(texts.back(), "m33");
    const std::string unread = a.messages().at(2).details.messageId;
    a.robot->onMain([&] {
        const auto items = a.screen->collectionView()->indexesForVisibleItems();
        EXPECT_NE(std::find(items.begin(), items.end(), 2), items.end()) << "the oldest unread is in view";
    });
    for (const auto& message : a.messages()) EXPECT_EQ(storedStatus(message.details.messageId), "READ") << message.details.text;
    EXPECT_EQ(cloudReceipt(kChat, unread, ana_), "READ");
    snapshots_.snapshot(*a.robot, "alt-conversation-history.png");

    overscrollOlder(a);
    texts = a.texts();
    ASSERT_EQ(texts.size(), 53u);
    EXPECT_EQ(texts.back(), "m8");
    // The older page comes in beyond the edge: what was the oldest is still in view.
    const auto inView = visibleTexts(a);
    EXPECT_NE(std::find(inView.begin(), inView.end(), "m33"), inView.end());
    overscrollOlder(a);
    ASSERT_EQ(a.texts().size(), 60u);
    EXPECT_EQ(a.texts().back(), "m1");
    overscrollOlder(a);
    a.robot->onMain([&] { EXPECT_TRUE(a.screen->noMorePreviousDBMessagesToLoad()); });
    log_.clear();
    overscrollOlder(a);
    EXPECT_FALSE(log_.contains("getPreviousMessages")) << "no request once the start is reached";
    EXPECT_EQ(a.texts().size(), 60u);
}

TEST_F(ConversationHistoryTest, NothingStoredShowsTheCloudsPage) {
    // Only B's phone listens: A's store stays empty while the cloud fills.
    share("1_V_1", {{"B", bob_}});
    const nlohmann::json info = infoNode(kChat, "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    setCloud(std::string("conversations/") + kChat + "/info", info);
    bobSends(1, 3);
    storeConversation(kChat, "1_V_1");
    conversationTable().insertUpdateConversation(kChat, info);
    ASSERT_TRUE(messageTable().getMessagesForConversation(kChat, MyTD_MessagesPageLimit::all()).empty());

    OpenedConversation a = open("A");
    EXPECT_EQ(a.texts(), (std::vector<std::string>{"m3", "m2", "m1"}));
}

// The page that opens the screen ends among the 25 messages of one millisecond: paging back lists the rest
// of them from the store.
TEST_F(ConversationHistoryTest, PagingBackFromTheStoreListsEveryMessageOfAMillisecondTheOpeningPageSplit) {
    shareOneToOne();
    use("B");
    sendBusyHistory(kChat, ana_);
    use("A");
    for (const auto& message : messageTable().getMessagesForConversation(kChat, MyTD_MessagesPageLimit::all())) {
        messageTable().insertUpdateMessageWithNewStatus(message.details.messageId, "READ");
    }
    OpenedConversation a = open("A");
    ASSERT_EQ(a.texts().size(), 26u) << "the last message and one page before it";
    pageBackToTheStartAndExpectEveryMessageOnce(a);
}

// Nothing stored: the cloud's newest page ends among the 25 messages of one millisecond, and paging back
// brings the rest of them from the cloud.
TEST_F(ConversationHistoryTest, PagingBackFromTheCloudListsEveryMessageOfAMillisecondTheNewestPageSplit) {
    // Only B's phone listens: A's store stays empty while the cloud fills.
    share("1_V_1", {{"B", bob_}});
    const nlohmann::json info = infoNode(kChat, "1_V_1", {{ana_, "ACTIVE"}, {bob_, "ACTIVE"}});
    setCloud(std::string("conversations/") + kChat + "/info", info);
    use("B");
    sendBusyHistory(kChat, ana_);
    use("A");
    storeConversation(kChat, "1_V_1");
    conversationTable().insertUpdateConversation(kChat, info);
    ASSERT_TRUE(messageTable().getMessagesForConversation(kChat, MyTD_MessagesPageLimit::all()).empty());

    OpenedConversation a = open("A");
    ASSERT_EQ(a.texts().size(), 25u) << "the cloud's newest page";
    pageBackToTheStartAndExpectEveryMessageOnce(a);
}

TEST_F(ConversationHistoryTest, GroupShowsNameMembersSenderLinesAndTheJoinedNotice) {
    const std::string carla = startPhone("C", "carla@example.com");
    publishMember(carla, "Carla", "Conti");
    share("PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}, {"C", carla}}, {{"name", "Team"}});
    use("C");
    phone().runAsMain([&] { messages().sendSystemMessageJoinToConversation(kChat, {}); });
    world_.advance(1000);
    use("B");
    sendText("hi team");
    world_.advance(1000);
    use("C");
    sendText("hi all");

    OpenedConversation a = open("A");
    EXPECT_EQ(a.robot->find<Label>("titleUp")->text(), "Team");
    const std::string members = a.robot->find<Label>("titleDetails")->text();
    for (const char* name : {"Ana Rossi", "Bruno Bianchi", "Carla Conti"}) {
        EXPECT_NE(members.find(name), std::string::npos) << members;
    }
    ASSERT_EQ(a.texts().size(), 3u);
    EXPECT_EQ(a.senderLine(0), "Carla Conti");
    EXPECT_EQ(a.senderLine(1), "Bruno Bianchi");
    EXPECT_EQ(a.texts()[2], "Carla Conti partecipa alla conversazione");
    a.robot->onMain([&] {
        const auto notice = a.screen->collectionView()->cellForItem(2);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->reuseIdentifier(), "TGSystemMessageCell");
    });
    snapshots_.snapshot(*a.robot, "alt-conversation-group.png");
}

TEST_F(ConversationHistoryTest, OfflineSendKeepsTheTextAndOnlineItReachesBOnce) {
    shareOneToOne();
    OpenedConversation a = open("A");
    setOnline(false);
    EXPECT_EQ(a.robot->find<Label>("titleDetails")->text(), "Non connesso");

    a.send("offline hello");
    auto alert = a.robot->alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Errore");
    EXPECT_EQ(alert->message(), "Errore di connessione, riprova più tardi.");
    EXPECT_EQ(a.panel()->inputField()->text(), "offline hello");
    EXPECT_TRUE(log_.contains("MESSAGE NOT SENT - ERROR: "));
    ASSERT_TRUE(a.robot->tapAlertButton("Ok"));

    setOnline(true);
    world_.advance(1000);
    EXPECT_EQ(a.robot->find<Label>("titleDetails")->text().rfind("Ultimo accesso:", 0), 0u);
    ASSERT_TRUE(a.robot->tap("sendButton"));
    world_.drain();
    EXPECT_EQ(a.texts(), (std::vector<std::string>{"offline hello", "offline hello"}));
    EXPECT_EQ(a.marks(0), "1");
    EXPECT_EQ(a.marks(1), "error");
    OpenedConversation b = open("B");
    EXPECT_EQ(b.texts(), std::vector<std::string>{"offline hello"});
}

TEST_F(ConversationHistoryTest, LargestTextSizeKeepsTheTopMessageInPlace) {
    shareOneToOne();
    bobSends(1, 30);
    OpenedConversation a = open("A");
    struct Top {
        int item = -1;
        double fraction = 0;
        double height = 0;
    };
    const auto top = [&] {
        Top found;
        a.robot->onMain([&] {
            auto list = a.screen->collectionView();
            const double y = list->contentOffset().y + list->contentInset().top;
            const auto item = list->itemAt(y);
            ASSERT_TRUE(item);
            const auto frame = list->frameForItem(*item);
            found = {*item, (frame.minY() - y) / frame.height(), frame.height()};
        });
        return found;
    };
    a.robot->onMain([&] {
        a.screen->collectionView()->scrollToItem(12, platform::ui::CollectionView::ScrollPosition::CenteredVertically, false);
    });
    world_.drain();
    const Top before = top();
    snapshots_.snapshot(*a.robot, "alt-conversation-text-size-before.png");
    a.robot->changeTextSize(platform::ui::TextSizeCategory::AccessibilityExtraExtraExtraLarge);
    const Top after = top();
    EXPECT_EQ(after.item, before.item);
    EXPECT_GT(after.height, before.height) << "re-measured";
    EXPECT_NEAR(after.fraction * after.height, before.fraction * after.height, 1.0);
    snapshots_.snapshot(*a.robot, "alt-conversation-text-size-after.png");
}

TEST_F(ConversationHistoryTest, EveryStoredMessageGetsARow) {
    shareOneToOne();
    const auto stored = [&](const std::string& id, const std::string& type, const std::string& fileType, int64_t at) {
        MyTD_Message message;
        message.details.messageId = id;
        message.details.conversationId = kChat;
        message.details.conversation_type = "1_V_1";
        message.details.message_type = type;
        message.details.senderId = bob_;
        message.details.text = id;
        message.details.timestamp_creation = at;
        message.media.file_type = fileType;
        messageTable().insertUpdateMessage(message);
        messageTable().insertUpdateMessageWithNewStatus(id, "READ");
    };
    const int64_t now = phone().nowMs();
    stored("text", "TEXT", "", now - 4000);
    stored("pdf", "MEDIA", "PDF", now - 3000);
    stored("voice", "VOICE", "", now - 2000);
    // Equal times: ordered by id.
    stored("same-b", "TEXT", "", now - 1000);
    stored("same-a", "TEXT", "", now - 1000);

    OpenedConversation a = open("A");
    EXPECT_EQ(a.texts(), (std::vector<std::string>{"same-b", "same-a", "voice", "pdf", "text"}));
    a.robot->onMain([&] {
        std::vector<std::string> kinds;
        for (const auto& layout : a.screen->layouts()) kinds.push_back(layout->reuseIdentifier());
        EXPECT_EQ(kinds, (std::vector<std::string>{"TGTextMessageCell", "TGTextMessageCell", "TGSystemMessageCell",
                                                   "TGMediaImageMessageCell", "TGTextMessageCell"}));
    });
}

TEST_F(ConversationHistoryTest, WithoutARecordOrAPeerTheHeaderKeepsItsPlaceholder) {
    for (const bool withRecord : {false, true}) {
        SCOPED_TRACE(withRecord ? "one-to-one without the other member" : "no record");
        if (withRecord) share("1_V_1", {{"A", ana_}});
        log_.clear();
        OpenedConversation a = open("A");
        EXPECT_EQ(a.robot->find<Label>("titleUp")->text(), "");
        EXPECT_TRUE(a.robot->find<platform::ui::ImageView>("headerIcon")->image().has_value());
        EXPECT_TRUE(a.texts().empty());
        EXPECT_FALSE(log_.contains("InvalidArgument"));
        a.robot->onMain([&] { EXPECT_FALSE(a.screen->progressOverlay().showPending()); });
    }
}

}  // namespace
}  // namespace tandivo::test
