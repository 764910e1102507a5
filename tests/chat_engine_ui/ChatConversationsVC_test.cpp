// A's conversation list in a host tab bar: newest first with the read look, group rows, the failed-group
// row, the placeholder, the title's connection look, opening a row (read mark, badge, deselection), the
// swipe actions with their cloud writes, archiving and its refusal, the archived list, the banner and the
// factory's move to a conversation; a new session of the same user rebuilds the list.
#include <gtest/gtest.h>

#include <mutex>

#include "chat_engine/ChatConversationsHandler.h"
#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine_ui/CellConfigurator.h"
#include "chat_engine_ui/ChatArchivedConversationsTVC.h"
#include "chat_engine_ui/ChatConversationCell.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatStatusTitle.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "chat_engine_ui/NotificationAlertMotion.h"
#include "chat_engine_ui/NotificationAlertView.h"
#include "platform/foundation/log.h"
#include "platform/net/loopback_server.h"
#include "platform/runtime/service_names.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/chat_list_fixture.h"
#include "tests/support/json.h"
#include "tests/support/ui/text_shown.h"

namespace tandivo::chat::test {
namespace {

using platform::ui::IndexPath;

constexpr int kConversations = ChatConversationsVC::kConversationsSection;

// Several helpers read a view or the engine's state inside onMain and copy the result out, so that
// the test body can compare it afterwards. Rows are addressed by conversation id through rowOf,
// because their numbers change as messages arrive.
class ChatConversationsVCTest : public ChatListFixture {
protected:
    std::string text(const std::shared_ptr<platform::ui::Label>& label) {
        std::string shown;
        onMain([&] { shown = label->text(); });
        return shown;
    }
    bool bold(const std::shared_ptr<platform::ui::Label>& label) {
        bool isBold = false;
        onMain([&] { isBold = label->font().bold; });
        return isBold;
    }
    // The row of the conversation in A's list, -1 when it shows none.
    int rowOf(const std::string& conversationId) {
        const auto ids = shownIds();
        const auto found = std::find(ids.begin(), ids.end(), conversationId);
        // The position among the shown ids is also the row number in the conversations section. It
        // holds only until the next message or archiving changes the list, so the tests ask again
        // before each use.
        return found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
    }
    // A copy of the row as the handler holds it in memory, apart from the cloud's value that
    // serverValue reads. It is empty when the handler has no such row, and the tests dereference
    // it directly, so they ask only for conversations already in the list.
    std::optional<ChatConversation> heldOnA(const std::string& conversationId) {
        std::optional<ChatConversation> held;
        onMain([&] {
            if (auto found = list->conversationsHandler()->findConversationInMemoryById(conversationId)) held = found->conversation;
        });
        return held;
    }
    // The buttons are found by the names rowAction0, rowAction1 and so on, so a swipe must have
    // opened them first. With no such button the title is empty and the comparison fails rather
    // than crashing.
    std::string actionTitle(int index) {
        auto button = robot.find<platform::ui::Button>("rowAction" + std::to_string(index));
        return button ? button->currentTitle() : "";
    }
    std::shared_ptr<NotificationAlertView> banner() {
        std::shared_ptr<NotificationAlertView> shown;
        onMain([&] { shown = ChatUIManager::getNotificationAlertInstance(); });
        return shown;
    }
    double bannerTop() {
        double top = 0;
        // The position is that of the window holding the banner, 0 when it is fully shown and -60
        // when it has slid out. The window is held weakly and used unchecked, so it must still
        // exist. banner() enters onMain again from within this block.
        onMain([&] { top = banner()->myWindow.lock()->frame().minY(); });
        return top;
    }
    // A conversation row placed in A's list and store as if the engine had made it.
    void placeOnA(ChatConversation conversation) {
        onMain([&] { ChatManager::getInstance()->getAndStartConversationsHandler()->insertLocalConversation(conversation); });
    }
    // The caller's status decides how the row looks: 0 gives the failed group's text, while 2 is
    // used for an ordinary group. The date of 1 ms puts the row below conversations with messages
    // written on the world's clock.
    static ChatConversation groupRow(const std::string& id, const std::string& name, int32_t status) {
        ChatConversation row;
        row.conversationId = id;
        row.recipient = id;
        row.recipientFullname = name;
        row.conversWith = id;
        row.channel_type = "group";
        row.sender = "A";
        row.last_message_text = "";
        row.status = status;
        row.date = 1;
        return row;
    }
    // Null when the list has no navigation controller or when the screen on top is not a
    // conversation, so a test can assert on the result to learn whether a row opened.
    std::shared_ptr<ChatMessagesVC> openConversationScreen() {
        auto navigation = list->navigationController();
        return navigation ? std::dynamic_pointer_cast<ChatMessagesVC>(navigation->topViewController()) : nullptr;
    }
};

TEST_F(ChatConversationsVCTest, NewestFirstUnreadInBoldReadInLightGreyAndTheGroupSenderOverItsMessage) {
    writeTo(a, "C", "see you");
    writeTo(b, "A", "ciao A");
    const std::string team = createTeam();
    writeInGroup(c, team, "hi team");
    showListInTabs(a);
    // The messages were written to C, then by B, then in the team, so newest first is the reverse
    // of the writing order.
    EXPECT_EQ(shownIds(), (std::vector<std::string>{team, "B", "C"}));

    auto group = rowCell(rowOf(team));
    ASSERT_TRUE(group);
    EXPECT_EQ(text(group->nameLabel), "Team");
    EXPECT_EQ(text(group->senderLabel), "Carla Cson:") << "C's name as C's contact gives it";
    EXPECT_EQ(text(group->groupMessageLabel), "hi team");
    onMain([&] {
        // A group row shows its text in groupMessageLabel under the sender, so the label that
        // other rows use must be hidden or the two would overlap.
        EXPECT_TRUE(group->messageLabel->hidden());
        EXPECT_LT(group->senderLabel->frame().minY(), group->groupMessageLabel->frame().minY()) << "the sender over its message";
    });

    auto unread = rowCell(rowOf("B"));
    EXPECT_TRUE(bold(unread->nameLabel));
    EXPECT_TRUE(bold(unread->messageLabel));
    onMain([&] { EXPECT_EQ(unread->messageLabel->textColor(), platform::ui::Color::black()); });

    auto read = rowCell(rowOf("C"));
    // A's own last message gets the "Tu: " prefix, and its row counts as read, so it is neither
    // bold nor black.
    EXPECT_EQ(text(read->messageLabel), "Tu: see you");
    EXPECT_FALSE(bold(read->nameLabel));
    onMain([&] {
        EXPECT_EQ(read->messageLabel->textColor(), platform::ui::Color::lightGray());
        EXPECT_EQ(list->tableView()->rectForRow({ChatConversationsVC::kMenuSection, 0}).height(), 44);
    });
    robot.picture("chat-conversations-list");

    // The longest time a row writes shows whole beside the name.
    robot.advance(heldOnA("B")->date + 90 * 1000 - now());
    // The clock now stands 90 s after B's message, inside the 60 to 119 s that read "circa un
    // minuto fa". The reload fills the cells again, so the row shows the text for the new time.
    onMain([&] { list->tableView()->reloadData(); });
    robot.drain();
    auto later = rowCell(rowOf("B"));
    EXPECT_EQ(text(later->dateLabel), "circa un minuto fa");
    onMain([&] {
        EXPECT_EQ(tandivo::test::textCutProblem(*later->dateLabel, *later), "");
        EXPECT_FALSE(later->dateLabel->frame().intersects(later->nameLabel->frame()));
    });
}

TEST_F(ChatConversationsVCTest, AnEmptyListShowsOnePlaceholderThatTakesNoTouchAndWithoutGroupsModeNoMenu) {
    // Switched off before the list is shown. The menu row then has height 0, against the 44 that
    // the previous test finds.
    onMain([&] { ChatManager::getInstance()->groupsMode = false; });
    showListInTabs(a);
    auto table = list->tableView();
    onMain([&] {
        // The placeholder is itself a row of the section, so the count is 1 although there is no
        // conversation.
        EXPECT_EQ(table->numberOfRows(kConversations), 1);
        EXPECT_EQ(table->rectForRow({ChatConversationsVC::kMenuSection, 0}).height(), 0);
    });
    EXPECT_TRUE(robot.existsText("Ancora nessuna conversazione"));
    EXPECT_FALSE(robot.swipeRow(table, {kConversations, 0}));
    platform::ui::Rect row;
    onMain([&] { row = table->rectForRow({kConversations, 0}); });
    // The touch is sent to a point and counts as delivered even though the row ignores it. What
    // proves the row inert is the missing selection and the navigation stack still holding the
    // list alone.
    ASSERT_TRUE(robot.tapAt(table, row.center()));
    EXPECT_FALSE(table->indexPathForSelectedRow());
    EXPECT_EQ(list->navigationController()->viewControllers().size(), 1u);
}

TEST_F(ChatConversationsVCTest, AFailedGroupRowShowsTheFailureTextAndATapOnlyLogs) {
    // Status 0 is what makes the row a failed group. It is placed before the list is shown, so the
    // list starts with it.
    placeOnA(groupRow("g-failed", "Lost group", 0));
    showListInTabs(a);
    auto row = rowCell(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row->messageLabel), "Errore nella creazione del gruppo. Tocca per riprovare");
    onMain([&] { EXPECT_TRUE(row->senderLabel->hidden()); });
    platform::LogCapture log;
    ASSERT_TRUE(robot.tapRow(list->tableView(), {kConversations, 0}));
    EXPECT_TRUE(log.contains("CONV_STATUS_FAILED. Not implemented. Re-start group creation workflow"));
    EXPECT_EQ(list->navigationController()->viewControllers().size(), 1u);
}

TEST_F(ChatConversationsVCTest, TheTitleFollowsTheLink) {
    showListInTabs(a);
    // The title view is fetched once and kept through both changes of the link, so the checks show
    // that it updates in place. Offline, the status text and the spinner replace the "Chat"
    // button.
    auto title = list->titleView();
    onMain([&] {
        EXPECT_EQ(title->statusLabel->text(), "Connesso");
        EXPECT_FALSE(title->usernameButton->hidden());
        EXPECT_EQ(title->usernameButton->currentTitle(), "Chat");
    });
    setLink(a, false);
    onMain([&] {
        EXPECT_EQ(title->statusLabel->text(), "In attesa di rete…");
        EXPECT_TRUE(title->activityIndicator->animating());
        EXPECT_TRUE(title->usernameButton->hidden());
    });
    robot.picture("chat-conversations-offline");
    setLink(a, true);
    onMain([&] { EXPECT_EQ(title->statusLabel->text(), "Connesso"); });
}

TEST_F(ChatConversationsVCTest, OpeningARowMarksItReadEverywhereAndTheScreenKeepsTheListsCount) {
    const std::string team = createTeam();
    writeTo(b, "A", "ciao A");
    showListInTabs(a);
    ASSERT_TRUE(robot.tapRow(list->tableView(), {kConversations, rowOf("B")}));
    auto screen = openConversationScreen();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->recipient);
    EXPECT_EQ(screen->recipient->userId, "B");
    // The opening has to reach both the cloud's row and the copy in the handler's memory, checked
    // here one after the other.
    EXPECT_EQ(serverValue("apps/chat/users/A/conversations/B/is_new"), false);
    EXPECT_FALSE(heldOnA("B")->is_new);
    EXPECT_EQ(screen->unread_count, list->unread_count);
    int stillUnread = 0;
    // The count is worked out afresh from the rows held in memory. Comparing only the screen's and
    // the list's numbers would pass if both still included B's row.
    onMain([&] {
        for (const auto& held : list->conversationsHandler()->conversations()) stillUnread += held.is_new ? 1 : 0;
    });
    EXPECT_EQ(screen->unread_count, stillUnread) << "B's own row no longer counts";

    writeInGroup(c, team, "news in the team");
    onMain([&] {
        // The team's message arrives while B's screen is open. The list behind it goes on
        // counting, and the screen's label follows: 1 is the team alone, as B's row is already
        // read.
        EXPECT_EQ(list->unread_count, 1);
        EXPECT_FALSE(screen->unreadLabel()->hidden());
        EXPECT_EQ(screen->unreadLabel()->text(), "1");
    });
    robot.advance(NotificationAlertMotion::kSlideInMs + NotificationAlertMotion::kShowMs);  // the Team banner goes
    ASSERT_TRUE(robot.tapBack());
    // Coming back clears the row's selection, and B's row is drawn in its read look.
    EXPECT_FALSE(list->tableView()->indexPathForSelectedRow());
    EXPECT_FALSE(bold(rowCell(rowOf("B"))->nameLabel));
}

TEST_F(ChatConversationsVCTest, TheReadActionNamesTheOppositeStateAndWritesEachValue) {
    writeTo(b, "A", "ciao A");
    showListInTabs(a);
    auto table = list->tableView();
    // Each turn starts from the state the one before left. The row is new at first, so the first
    // tap writes false, the second true and the third false again, which shows that a row marked
    // unread by hand can be marked read once more.
    for (const bool wasNew : {true, false, true}) {
        ASSERT_TRUE(robot.swipeRow(table, {kConversations, 0}));
        EXPECT_EQ(actionTitle(0), wasNew ? "Segna come letta" : "Segna come da leggere");
        EXPECT_EQ(actionTitle(1), "Archivia");
        if (wasNew) robot.picture("chat-conversations-row-actions");
        ASSERT_TRUE(robot.tap("rowAction0"));
        EXPECT_EQ(serverValue("apps/chat/users/A/conversations/B/is_new"), !wasNew);
        EXPECT_EQ(heldOnA("B")->is_new, !wasNew);
        EXPECT_EQ(bold(rowCell(0)->nameLabel), !wasNew);
    }
}

// A's answer files A's row read without any screen of A showing B's message; marking the row unread then
// says A has not read it, so B's message stays received until A opens the conversation.
TEST_F(ChatConversationsVCTest, MarkingARowUnreadIsNoReadingOfTheMessagesInIt) {
    writeTo(b, "A", "ciao A");
    writeTo(a, "B", "ciao B");
    std::string fromB;
    // This is B's own copy of the conversation, where the status of B's message appears to its
    // sender. It is kept in a variable because items() refers to the object it is called on, and a
    // temporary would be gone before the loop reads it.
    const nlohmann::json copy = serverValue("apps/chat/users/B/messages/A");
    for (const auto& message : copy.items()) {
        // The message's key is needed for its status path, so it is looked up by text. A message
        // without a text reads as empty and does not match.
        if (message.value().value("text", "") == "ciao A") fromB = message.key();
    }
    ASSERT_FALSE(fromB.empty());
    const std::string sendersCopy = "apps/chat/users/B/messages/A/" + fromB + "/status";
    // The starting point has to be exact for the rest to mean anything: B's message at 250, not
    // yet read, while A's row is already marked read. The status should move to 300 only when the
    // conversation is opened.
    ASSERT_EQ(serverValue(sendersCopy), 250);
    ASSERT_EQ(serverValue("apps/chat/users/A/conversations/B/is_new"), false);

    showListInTabs(a);
    ASSERT_TRUE(robot.swipeRow(list->tableView(), {kConversations, rowOf("B")}));
    EXPECT_EQ(actionTitle(0), "Segna come da leggere");
    ASSERT_TRUE(robot.tap("rowAction0"));
    EXPECT_EQ(serverValue("apps/chat/users/A/conversations/B/is_new"), true);
    EXPECT_EQ(serverValue(sendersCopy), 250) << "B's message shows read though A only marked it unread";

    ASSERT_TRUE(robot.tapRow(list->tableView(), {kConversations, rowOf("B")}));
    EXPECT_EQ(serverValue(sendersCopy), 300) << "the opening reads it";
}

TEST_F(ChatConversationsVCTest, ArchivingTheLastRowFadesItIntoThePlaceholderAndTheArchivedListOpensIt) {
    writeTo(b, "A", "ciao A");
    showListInTabs(a);
    auto table = list->tableView();
    ASSERT_TRUE(robot.swipeRow(table, {kConversations, 0}));
    ASSERT_TRUE(robot.tap("rowAction1"));
    // Row 0 goes and row 0 comes in one batch, because the placeholder takes the place of the last
    // conversation. The section has one row before and after, and a deletion alone would not match
    // the count of 1 that an empty list reports.
    const std::vector<platform::ui::RowUpdate> batch{
        {platform::ui::RowUpdate::Kind::Delete, {kConversations, 0}, platform::ui::RowAnimation::Fade},
        {platform::ui::RowUpdate::Kind::Insert, {kConversations, 0}, platform::ui::RowAnimation::Fade}};
    EXPECT_EQ(table->rowUpdates(), batch);
    // The archived row was still unread, so its share of the count must leave with it.
    EXPECT_EQ(list->unread_count, 0);
    EXPECT_TRUE(robot.existsText("Ancora nessuna conversazione"));
    EXPECT_FALSE(serverValue("apps/chat/users/A/archived_conversations/B").is_null()) << "the backend archived it";

    ASSERT_TRUE(robot.tap("archivedButton"));
    auto archived = std::dynamic_pointer_cast<ChatArchivedConversationsTVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(archived);
    auto cell = std::dynamic_pointer_cast<ChatConversationCell>(robot.shownCell(archived->tableView(), {0, 0}));
    ASSERT_TRUE(cell);
    onMain([&] {
        EXPECT_FALSE(cell->archivedLabel->hidden());
        EXPECT_EQ(cell->archivedLabel->text(), "Archiviata");
    });
    robot.picture("chat-archived-list");

    platform::LogCapture log;
    ASSERT_TRUE(robot.swipeRow(archived->tableView(), {0, 0}));
    EXPECT_EQ(actionTitle(0), "Ripristina");
    const auto before = serverValue("apps/chat/users/A/archived_conversations/B");
    ASSERT_TRUE(robot.tap("rowAction0"));
    EXPECT_TRUE(log.contains("Unarchiving..."));
    EXPECT_EQ(serverValue("apps/chat/users/A/archived_conversations/B"), before);
    onMain([&] { EXPECT_EQ(list->conversationsHandler()->archivedConversations().size(), 1u); });

    ASSERT_TRUE(robot.tapRow(archived->tableView(), {0, 0}));
    // The row was archived unread. Opening it from the archived list writes the read mark under
    // archived_conversations, where the row now lives, and the handler's archived copy changes
    // too.
    EXPECT_EQ(serverValue("apps/chat/users/A/archived_conversations/B/is_new"), false);
    onMain([&] { EXPECT_FALSE(list->conversationsHandler()->archivedConversations().front().is_new); });
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(list->navigationController()->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->recipient->userId, "B");
}

// A backend standing in for the real one that refuses every archive request with 500, recording paths.
class RefusingBackend {
public:
    explicit RefusingBackend(platform::World& world) {
        // The handler keeps a pointer to this object and runs whenever a request comes in, so the
        // object must stay where it is for as long as the server can answer. The lock guards the
        // list of calls against a reader on another thread.
        const auto refuse = [this](const platform::net::LoopbackRequest& request) {
            std::lock_guard lock(mutex_);
            calls_.push_back(request.method + " " + request.path);
            return platform::net::LoopbackResponse{.status = 500};
        };
        server_ = std::move(*platform::net::LoopbackServer::start(world, {{"DELETE", "/.*", refuse}, {"PUT", "/.*", refuse}}).value);
        // The chat backend's service address is pointed at the loopback server, so requests to
        // that service end here and are refused.
        world.setServiceAddress(platform::kChatBackendService, server_->url());
    }
    std::string url() const { return server_->url(); }
    std::vector<std::string> calls() const {
        // The list is copied out under the lock, so the caller can compare it without holding
        // anything. The mutex is mutable because this method is const.
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    // Declared last so that it is destroyed first: its handler uses the mutex and the list above,
    // which must outlive it.
    std::unique_ptr<platform::net::LoopbackServer> server_;
};

TEST_F(ChatConversationsVCTest, ARefusedArchivePutsTheRowBackInPlaceWithAnAlertOnEitherRequest) {
    writeTo(b, "A", "ciao A");
    ChatConversation support = groupRow("support-group-7", "Support", 2);
    // One above groupRow's own date and still far older than B's message, so the order is B first
    // and the support group second.
    support.date = 2;
    placeOnA(support);
    RefusingBackend backend(world.world());
    // The manager gets the backend's address before the list is shown, so both archive requests
    // below go to the refusing server.
    onMain([&] { ChatManager::getInstance()->baseURL = backend.url(); });
    showListInTabs(a);
    ASSERT_EQ(shownIds(), (std::vector<std::string>{"B", "support-group-7"}));

    for (const std::string id : {"support-group-7", "B"}) {
        ASSERT_TRUE(robot.swipeRow(list->tableView(), {kConversations, rowOf(id)}));
        ASSERT_TRUE(robot.tap("rowAction1"));
        // Coming back is not enough: the row must return to its old position, in the list and not
        // at its end. The next check looks for it in the local store as well.
        EXPECT_EQ(shownIds(), (std::vector<std::string>{"B", "support-group-7"})) << id << " is back where it was";
        EXPECT_TRUE(storedConversation(a, id)) << id << " is stored again";
        auto alert = robot.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Archiviazione non riuscita");
        if (id == "B") robot.picture("chat-conversations-archive-refused");
        // The alert is closed here so that the next turn can swipe its row on the list.
        ASSERT_TRUE(robot.tapAlertButton("OK"));
    }
    // Each row takes a request of its own, PUT for the support group and DELETE for the
    // conversation with B. The exact list also shows that a refusal is not followed by a second
    // attempt.
    EXPECT_EQ(backend.calls(), (std::vector<std::string>{"PUT /supportapi/chat/groups/support-group-7", "DELETE /api/chat/conversations/B"}));
}

TEST_F(ChatConversationsVCTest, TheBannerShowsWhileAwayClosesFourSecondsAfterArrivingAndATapSelectsTheChatTab) {
    showListInTabs(a);
    selectTab(a, kOtherTab);
    writeTo(b, "A", "are you there?");
    EXPECT_EQ(text(banner()->senderLabel), "Bruno Bson") << "B's name as B's contact gives it";
    EXPECT_EQ(text(banner()->messageLabel), "are you there?");
    EXPECT_EQ(bannerTop(), 0);
    robot.picture("chat-banner");
    // Stops one millisecond short of the slide in plus the showing time. The banner must still be
    // fully in place here and gone after the next millisecond, which pins the closing time
    // exactly.
    robot.advance(NotificationAlertMotion::kSlideInMs + NotificationAlertMotion::kShowMs - 1);
    EXPECT_EQ(bannerTop(), 0);
    robot.advance(1);
    EXPECT_EQ(bannerTop(), -60);

    // A second message while the first shows: new texts, and the close counts from the second arrival.
    writeTo(b, "A", "first");
    writeTo(b, "A", "second", 2'000);
    EXPECT_EQ(text(banner()->messageLabel), "second");
    robot.advance(NotificationAlertMotion::kSlideInMs + NotificationAlertMotion::kShowMs - 1);
    EXPECT_EQ(bannerTop(), 0) << "the first message's close was cancelled";
    robot.advance(1);
    EXPECT_EQ(bannerTop(), -60);

    writeTo(b, "A", "tap me");
    robot.advance(NotificationAlertMotion::kSlideInMs);
    // The tap comes right after the slide in, well before the timed close. It must slide the
    // banner out at once and select the chat tab.
    ASSERT_TRUE(robot.tap("notificationAlert"));
    EXPECT_EQ(bannerTop(), -60);
    EXPECT_EQ(tabs->selectedIndex(), kChatTab);
    auto shown = banner();
    // A timer left armed after the tap could later slide out a banner raised by another message.
    onMain([&] { EXPECT_FALSE(shown->motion()->animationTimer()); });

    // On the list itself: no banner.
    writeTo(b, "A", "seen on the list");
    EXPECT_EQ(bannerTop(), -60);
}

// A's phone is killed with the banner up and its close armed: the Device lets go of the banner as it ends,
// and nothing of it runs outside a Device.
TEST_F(ChatConversationsVCTest, APhoneKilledWithItsBannerUpLeavesNothingRunningOutsideIt) {
    showListInTabs(a);
    selectTab(a, kOtherTab);
    writeTo(b, "A", "are you there?");
    robot.advance(NotificationAlertMotion::kSlideInMs);
    // Held weakly, so the test itself does not keep the banner alive and expired() below can tell
    // whether the device let go of it.
    std::weak_ptr<NotificationAlertView> shown = banner();
    onMain([&] { ASSERT_TRUE(shown.lock()->motion()->animationTimer()); });
    // The fixture's own pointers to A's screens and handler are released first. Otherwise these
    // objects would outlive the device that dropDevice ends.
    list.reset();
    tabs.reset();
    handlerAB.reset();
    world.dropDevice("A");
    EXPECT_TRUE(shown.expired());
    // Moves the clock past the moment when the armed close was due. A timer that had survived the
    // device would fire here.
    world.advance(NotificationAlertMotion::kShowMs);
}

TEST_F(ChatConversationsVCTest, WithoutAChatTabTheBannerTapOnlySlidesItOutAndTheOpenConversationRaisesNone) {
    showListInTabs(a);
    // -1 stands for no chat tab, so the tap has no tab to select and the other tab stays in front.
    onMain([&] { ChatUIManager::getInstance().tabBarIndex = -1; });
    selectTab(a, kOtherTab);
    writeTo(b, "A", "hello");
    ASSERT_TRUE(robot.tap("notificationAlert"));
    EXPECT_EQ(bannerTop(), -60);
    EXPECT_EQ(tabs->selectedIndex(), kOtherTab);

    selectTab(a, kChatTab);
    onMain([&] { list->openConversationWithUser(ChatUser("B", "B Name")); });
    world.drain();
    writeTo(b, "A", "while it is open");
    // The banner object is shared and keeps its last text, so finding "hello" still there shows
    // that the newer message did not raise it.
    EXPECT_EQ(text(banner()->messageLabel), "hello") << "no banner for the open conversation";
}

TEST_F(ChatConversationsVCTest, MovingToAGroupDismissesThePickerSelectsTheChatTabPopsAndSendsOnce) {
    const std::string team = createTeam();
    showListInTabs(a);
    // B's conversation is opened first so that there is something to pop. If the move only pushed
    // the team's screen, the stack below would hold three controllers instead of two.
    onMain([&] { list->openConversationWithUser(ChatUser("B", "B Name")); });
    world.drain();
    selectTab(a, kOtherTab);
    // A plain controller presented over the other tab plays the picker, which the move has to
    // dismiss before the chat tab can be seen.
    onMain([&] { tabs->selectedViewController()->present(platform::ui::ViewController::create<platform::ui::ViewController>(), true); });
    world.drain();

    onMain([&] { ChatUIManager::moveToConversationViewWithGroup(*groupOn(a, team), "hello team"); });
    world.drain();
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(tabs->selectedIndex(), kChatTab);
    const auto& stack = list->navigationController()->viewControllers();
    ASSERT_EQ(stack.size(), 2u);
    auto screen = std::dynamic_pointer_cast<ChatMessagesVC>(stack[1]);
    ASSERT_TRUE(screen && screen->group);
    EXPECT_EQ(screen->group->groupId, team);
    int sent = 0;
    // Counted in B's copy of the team's messages, so the text must have reached another member,
    // and a second sending would make the sum 2.
    const nlohmann::json received = serverValue("apps/chat/users/B/messages/" + team);
    for (const auto& message : received) sent += message.value("text", "") == "hello team" ? 1 : 0;
    EXPECT_EQ(sent, 1);
}

TEST_F(ChatConversationsVCTest, MovingWithoutAUsableChatTabOnlyLogs) {
    showListInTabs(a);
    struct Case {
        int64_t index;
        const char* logged;
    };
    // The three ways the index can be unusable: no tab set, an index past the tabs there are, and
    // a tab that exists but holds another screen. Each has its own log line.
    for (const Case& each : {Case{-1, "No Chat Tab configured"}, Case{2, "The tab bar has no tab 2."},
                             Case{kOtherTab, "The chat tab does not hold the conversation list."}}) {
        platform::LogCapture log;
        onMain([&] {
            ChatUIManager::getInstance().tabBarIndex = each.index;
            // The other tab is selected first, so a move that went ahead would show as a change of
            // tab. The stack's size then shows that no conversation was pushed.
            tabs->setSelectedIndex(kOtherTab);
            ChatUIManager::moveToConversationViewWithUser(ChatUser("B", "B Name"));
        });
        world.drain();
        EXPECT_TRUE(log.contains(each.logged)) << each.index;
        EXPECT_EQ(tabs->selectedIndex(), kOtherTab) << each.index;
        EXPECT_EQ(list->navigationController()->viewControllers().size(), 1u) << each.index;
    }
}

TEST_F(ChatConversationsVCTest, ANewSessionOfTheSameUserRebuildsTheListOnTheNewHandler) {
    writeTo(b, "A", "before");
    showListInTabs(a);
    selectTab(a, kOtherTab);
    // Ends the session while the list is off screen. The list must drop its handler at once, and
    // it takes up the new one when its tab is selected again.
    onMain([&] { ChatManager::getInstance()->dispose(); });
    world.drain();
    EXPECT_FALSE(list->conversationsHandler()) << "the stopped session's handler is let go";
    startEngine(a, "A");
    selectTab(a, kChatTab);
    std::shared_ptr<ChatConversationsHandler> current;
    onMain([&] { current = ChatManager::getInstance()->conversationsHandler; });
    // The same object is required, not an equal one. The message written afterwards then shows
    // that this handler really feeds the rows.
    EXPECT_EQ(list->conversationsHandler(), current);
    writeTo(b, "A", "after");
    auto row = rowCell(rowOf("B"));
    ASSERT_TRUE(row);
    EXPECT_EQ(text(row->messageLabel), "after");
}

// Avatars: two rows asking for one address while it downloads get one request, and both the cache and
// the row end with the real picture; a failed download leaves the default remembered under the address.
TEST_F(ChatConversationsVCTest, AnAvatarIsRememberedAsTheDefaultOnlyWhenItsDownloadFails) {
    for (const int status : {200, 404}) {
        // An address of each case's own: the cache keeps its files on disk.
        const std::string kAddress = "https://pictures.test/v0/b/tandivo/o/profiles%2FB" + std::to_string(status) +
                                     "%2Fthumb_photo.jpg?alt=media";
        auto served = servePictures();
        served->status = status;
        served->body = pngOf(200, 200, {10, 200, 10, 255});
        std::shared_ptr<ChatDiskImageCache> cache;
        // Cells and cache are held outside the block, so they are still there when the download
        // ends during the drain.
        std::vector<std::shared_ptr<ChatConversationCell>> cells;
        onMain([&] {
            cache = std::make_shared<ChatDiskImageCache>();
            auto table = std::make_shared<platform::ui::TableView>();
            auto configurator = std::make_shared<CellConfigurator>(table, cache, [] { return nullptr; });
            // Both cells ask within one block, before the world is drained, so the second asks
            // while the first one's download is still under way. One request in total is the proof
            // that they share it.
            for (int n = 0; n < 2; ++n) {
                cells.push_back(std::make_shared<ChatConversationCell>(false));
                configurator->setImageForCell(*cells.back(), kAddress, true);
            }
        });
        world.drain();
        EXPECT_EQ(served->requests, 1) << status;
        onMain([&] {
            auto remembered = cache->getCachedImage(ChatDiskImageCache::urlAsKey(kAddress), CellConfigurator::kAvatarSize, true);
            ASSERT_TRUE(remembered) << status;
            const auto middle = remembered->pixel(remembered->width() / 2, remembered->height() / 2);
            // The served picture is green with red 10, green 200 and blue 10, so the left side is
            // true only for the real picture. Comparing it with the status covers both cases:
            // after a 404 something must be remembered, but not that green.
            EXPECT_EQ(middle.g > 150 && middle.r < 60, status == 200) << "the real picture, not the default: " << status;
        });
    }
}

}  // namespace
}  // namespace tandivo::chat::test
