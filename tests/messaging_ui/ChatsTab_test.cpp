// The chats tab over a member's stored conversations: the rows by type and unread count, the order by
// last message, a long list scrolled with reused rows while pictures come late, the invitations section,
// the reloads the invitations' events cause while the tab shows, and a message that moves its own row
// alone, reading as much with 1,000 conversations as with 10.
#include <iostream>
#include <set>

#include <gtest/gtest.h>

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitations_DBManager.h"
#include "conversations/MyTD_Invitations_NetworkManager.h"
#include "conversations/MyTD_Messages_Manager.h"
#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyChatInvitationTableViewCell.h"
#include "messaging_ui/MyChatsTableViewCell.h"
#include "messaging_ui/MyChatsViewController.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/net/url_handler_registry.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/ImageResources.h"
#include "tests/messaging_ui/chat_screen_fixture.h"

namespace tandivo::test {
namespace {

using platform::localizedString;
constexpr int64_t kHourMs = 60LL * 60 * 1000;

// Ana on phone "A" with her chats tab on her stack; Bob on phone "B".
class ChatsTabTest : public ChatScreenTest {
protected:
    void SetUp() override {
        bob_ = addMember("B", "bob@example.com", "Bob", "Bianchi");
        ana_ = addMember("A", "ana@example.com", "Ana", "Rossi");
    }

    std::shared_ptr<MyChatsViewController> openTab() {
        use("A");
        tab_ = stack("A").push([] { return platform::ui::ViewController::create<MyChatsViewController>(); });
        settle();
        return tab_;
    }
    // B sends text through the messages manager, then the clock moves on by gapMs.
    void bobSends(const std::string& conversationId, const std::string& text, int64_t gapMs = 0) {
        use("B");
        std::optional<platform::Error> failed;
        MyTandivo::dataManager().messagesManager()->sendMessageText(
            text, conversationId, [&](const auto&, const auto& error) { failed = error; });
        world_.advance(gapMs);
        EXPECT_FALSE(failed) << failed->text();
        use("A");
    }
    std::vector<std::string> ids() {
        std::vector<std::string> shown;
        robot("A").onMain([&] {
            for (const auto& conversation : tab_->conversations()) shown.push_back(conversation.details.conversationId);
        });
        return shown;
    }
    std::shared_ptr<MyChatsTableViewCell> row(int index) {
        return std::dynamic_pointer_cast<MyChatsTableViewCell>(
            robot("A").shownCell(tab_->tableView(), {MyChatsViewController::Conversations, index}));
    }
    int reloads() {
        int count = 0;
        robot("A").onMain([&] { count = tab_->tableView()->reloadCount(); });
        return count;
    }
    // A group of A's stored without messages, named, with its thumbnail at address when given.
    void storeGroup(const std::string& conversationId, const std::string& name, int64_t lastMessageAt,
                    const std::string& address = "") {
        storeConversation(conversationId, "PRIVATE_GROUP");
        MyTD_Conversation_Details details;
        details.conversationId = conversationId;
        details.conversation_type = "PRIVATE_GROUP";
        details.name = name;
        details.thumbnail_url = address;
        conversationTable().insertUpdateConversationDetails(details);
        if (!address.empty()) MyTandivo::dataManager().conversationsManager()->checkMedia(details);
        if (lastMessageAt > 0) {
            conversationTable().insertUpdateConversationLastMessage(
                conversationId, {{"messageId", conversationId + "-m"}, {"message_type", "TEXT"},
                                 {"senderId", bob_}, {"sender_fullname", "Bob Bianchi"},
                                 {"timestamp_creation", lastMessageAt}, {"text", "hi"}});
        }
    }

    std::string ana_;
    std::string bob_;
    std::shared_ptr<MyChatsViewController> tab_;
};

TEST_F(ChatsTabTest, RowsShowTheSenderOnlyInGroupsAndListTheNewestLastMessageFirst) {
    share("quiet", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    share("c1", "1_V_1", {{"A", ana_}, {"B", bob_}});
    share("g1", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    // c1's last message at "10:00", g1's an hour later; quiet has none.
    bobSends("c1", "one", 1000);
    bobSends("c1", "two", 1000);
    bobSends("c1", "three", kHourMs);
    bobSends("g1", "rounds at nine", 1000);
    // The counters as the log-in start begins them, which this fixture does not run.
    auto counters = MyTandivo::dataManager().unreadMessageManager();
    ASSERT_TRUE(counters);
    counters->initialize();
    settle();
    openTab();

    EXPECT_EQ(ids(), (std::vector<std::string>{"g1", "c1", "quiet"}));
    robot("A").onMain([&] {
        EXPECT_EQ(tab_->numberOfRows(*tab_->tableView(), MyChatsViewController::Invitations), 0);
        EXPECT_EQ(tab_->titleForHeader(*tab_->tableView(), MyChatsViewController::Invitations), "")
            << "no header without invitations";
    });

    struct Expected {
        const char* conversationId;
        bool senderLine;
        const char* preview;
        const char* pill;
    };
    const Expected expected[] = {
        {"g1", true, "rounds at nine", "1"},
        {"c1", false, "three", "3"},
        {"quiet", false, nullptr, ""},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].conversationId);
        auto cell = row(i);
        ASSERT_TRUE(cell);
        robot("A").onMain([&] {
            EXPECT_EQ(cell->conversationId(), expected[i].conversationId);
            EXPECT_EQ(!cell->senderNameLabel()->hidden(), expected[i].senderLine);
            EXPECT_EQ(cell->messageWithSenderLabel()->hidden(), !expected[i].senderLine);
            EXPECT_EQ(cell->messageWithNoSenderlabel()->hidden(), expected[i].senderLine);
            const std::string preview = expected[i].preview ? expected[i].preview
                                                            : localizedString("strloc_mytd_Message_No_Message");
            EXPECT_EQ(expected[i].senderLine ? cell->messageWithSenderLabel()->text()
                                             : cell->messageWithNoSenderlabel()->text(),
                      preview);
            if (expected[i].senderLine) {
                EXPECT_EQ(cell->senderNameLabel()->text(), "Bob Bianchi:");
            }
            const bool unread = *expected[i].pill != '\0';
            EXPECT_EQ(cell->unreadLabel()->hidden(), !unread);
            if (unread) {
                EXPECT_EQ(cell->unreadLabel()->text(), expected[i].pill);
            }
            EXPECT_EQ(cell->dateLabel()->textColor(),
                      MyUtils::colorFromHexString(unread ? MyChatsTableViewCell::kUnreadDateColor
                                                         : MyChatsTableViewCell::kReadDateColor));
            EXPECT_EQ(cell->dateLabel()->text().empty(), !expected[i].preview) << "no time without a message";
        });
    }
    auto oneToOne = row(1);
    robot("A").onMain([&] { EXPECT_EQ(oneToOne->titleLabel()->text(), "Bob Bianchi") << "titled by the peer"; });
    stack("A").snapshot("chats-tab-rows.png");

    // Opening the one-to-one conversation reads it: back on the tab its pill is gone.
    ASSERT_TRUE(robot("A").tapRow(tab_->tableView(), {MyChatsViewController::Conversations, 1}));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<MyConversationChatViewController>(stack("A").top()));
    ASSERT_TRUE(robot("A").tap("backButton"));
    settle();
    oneToOne = row(1);
    robot("A").onMain([&] { EXPECT_TRUE(oneToOne->unreadLabel()->hidden()); });
}

// A count of a thousand unread shows whole in a pill as wide as it needs, the preview stopping short of it;
// a row without unread messages gives the pill's room to the preview.
TEST_F(ChatsTabTest, AThousandUnreadShowWholeAndARowWithoutAPillGivesItsRoomToThePreview) {
    share("many", "1_V_1", {{"A", ana_}, {"B", bob_}});
    share("quiet", "1_V_1", {{"A", ana_}, {"B", bob_}});
    use("A");
    robot("A").onMain([&] {
        for (int n = 0; n < 1000; ++n) {
            MyTD_Message message;
            message.details.messageId = "u" + std::to_string(n);
            message.details.conversationId = "many";
            message.details.conversation_type = "1_V_1";
            message.details.message_type = "TEXT";
            message.details.senderId = bob_;
            message.details.text = "ciao";
            message.details.timestamp_creation = 1'000 + n;
            message.status = "RECEIVED";
            MyTandivo::dbManager().messagesDBManager()->insertUpdateMessage(message);
        }
    });
    bobSends("many", "ultimo di mille");
    auto counters = MyTandivo::dataManager().unreadMessageManager();
    ASSERT_TRUE(counters);
    counters->initialize();
    settle();
    openTab();
    ASSERT_EQ(ids(), (std::vector<std::string>{"many", "quiet"}));
    auto many = row(0);
    auto quiet = row(1);
    ASSERT_TRUE(many && quiet);
    robot("A").onMain([&] {
        EXPECT_EQ(many->unreadLabel()->text(), "1001");
        EXPECT_FALSE(many->unreadLabel()->textLayout().truncated) << "the count is cut";
        EXPECT_LE(many->messageWithNoSenderlabel()->frame().maxX(), many->unreadLabel()->frame().minX());
        EXPECT_TRUE(quiet->unreadLabel()->hidden());
        EXPECT_EQ(quiet->messageWithNoSenderlabel()->frame().maxX(), quiet->dateLabel()->frame().maxX())
            << "the preview reaches the row's end, under the time";
    });
}

TEST_F(ChatsTabTest, EqualLastMessageTimesKeepTheStoredOrder) {
    use("A");
    storeGroup("first", "First", 5000);
    storeGroup("second", "Second", 5000);
    storeGroup("newest", "Newest", 9000);
    openTab();
    std::vector<std::string> stored;
    robot("A").onMain([&] {
        for (const auto& conversation : MyTandivo::dataManager().conversationsManager()->getAllPrivateConversations()) {
            if (conversation.details.conversationId != "newest") stored.push_back(conversation.details.conversationId);
        }
    });
    EXPECT_EQ(ids(), (std::vector<std::string>{"newest", stored[0], stored[1]}));
}

TEST_F(ChatsTabTest, ThreeHundredGroupsScrollWithReusedRowsThatKeepTheirOwnTitleAndLatePicture) {
    constexpr int kGroups = 300;
    // Each group's picture has its own colour: red and green carry its number.
    auto served = world_.world().shared<platform::net::UrlHandlerRegistry>().registerHandler(
        "https://pictures.test/", [](const platform::net::UrlRequest& request, platform::net::UrlReply reply) {
            const int n = std::stoi(request.url.substr(request.url.rfind('g') + 1));
            const platform::media::Rgba colour{static_cast<uint8_t>(n % 256), static_cast<uint8_t>(n / 256), 0x80, 0xFF};
            reply({.status = 200, .body = *platform::media::Image(8, 8, colour).encodePng().value});
        });
    use("A");
    for (int n = 0; n < kGroups; ++n) {
        storeGroup("g" + std::to_string(n), "Group " + std::to_string(n), 1000 + n,
                   "https://pictures.test/g" + std::to_string(n));
    }
    openTab();
    ASSERT_EQ(ids().size(), static_cast<size_t>(kGroups));

    // One pass to the end inside one main-queue turn: every row is filled before any picture answers.
    std::set<const platform::ui::TableViewCell*> made;
    robot("A").onMain([&] {
        for (int row = 0; row < kGroups; row += 3) {
            tab_->tableView()->scrollToRow({MyChatsViewController::Conversations, row},
                                           platform::ui::TableView::ScrollPosition::Top, false);
            tab_->tableView()->layoutIfNeeded();
            for (const auto& cell : tab_->tableView()->visibleCells()) made.insert(cell.get());
        }
    });
    robot("A").drain();
    EXPECT_LT(made.size(), 40u) << "rows are reused";

    for (int top : {kGroups - 1, 150, 0}) {
        robot("A").onMain([&] {
            tab_->tableView()->scrollToRow({MyChatsViewController::Conversations, top},
                                           platform::ui::TableView::ScrollPosition::Middle, false);
        });
        robot("A").drain();
        robot("A").onMain([&] {
            tab_->tableView()->layoutIfNeeded();
            for (const auto& path : tab_->tableView()->indexPathsForVisibleRows()) {
                auto cell = std::dynamic_pointer_cast<MyChatsTableViewCell>(tab_->tableView()->cellForRow(path));
                ASSERT_TRUE(cell);
                const MyTD_Conversation& shown = tab_->conversations().at(static_cast<size_t>(path.row));
                const int n = std::stoi(shown.details.conversationId.substr(1));
                SCOPED_TRACE(shown.details.conversationId);
                EXPECT_EQ(cell->conversationId(), shown.details.conversationId);
                EXPECT_EQ(cell->titleLabel()->text(), "Group " + std::to_string(n));
                const auto& picture = cell->imageThread()->image();
                ASSERT_TRUE(picture);
                ASSERT_EQ(picture->width(), 8) << "its own picture, not the placeholder";
                const platform::media::Rgba pixel = picture->pixel(4, 4);
                EXPECT_EQ(pixel.r, n % 256);
                EXPECT_EQ(pixel.g, n / 256);
            }
        });
    }
}

TEST_F(ChatsTabTest, InvitationsListFirstAndAnInviterWhoCannotBeFoundLeavesAnEmptyName) {
    share("g1", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    openTab();
    const int before = reloads();
    robot("A").onMain([&] {
        for (const auto& [id, by] : {std::pair{"i1", bob_}, std::pair{"i2", std::string("nobody")}}) {
            MyTD_Invitation invitation;
            invitation.details.invitationId = id;
            invitation.details.conversationId = "g1";
            invitation.details.invited_UserId = ana_;
            invitation.details.invited_by_UserId = by;
            invitation.details.status = "PENDING";
            invitation.details.timestamp_creation = std::string(id) == "i1" ? 2000 : 1000;
            MyTandivo::dbManager().invitationsDBManager()->insertUpdateInvitation(invitation);
        }
        // The mailbox's events, without any unread count changing.
        platform::NotificationCenter::current().post(MyTD_EVENT_INVITATION_ADDED);
        platform::NotificationCenter::current().post(MyTD_EVENT_INVITATION_UPDATED);
    });
    settle();
    EXPECT_EQ(reloads(), before + 1) << "one reload for the burst";
    std::vector<std::string> invitations;
    robot("A").onMain([&] {
        for (const auto& invitation : tab_->invitations()) invitations.push_back(invitation.details.invitationId);
        EXPECT_EQ(tab_->titleForHeader(*tab_->tableView(), MyChatsViewController::Invitations),
                  localizedString("strlocChat_Invitation_Title"));
    });
    ASSERT_EQ(invitations, (std::vector<std::string>{"i1", "i2"}));
    const std::string names[] = {"Bob Bianchi", ""};
    for (int i = 0; i < 2; ++i) {
        auto cell = std::dynamic_pointer_cast<MyChatInvitationTableViewCell>(
            robot("A").shownCell(tab_->tableView(), {MyChatsViewController::Invitations, i}));
        ASSERT_TRUE(cell);
        robot("A").onMain([&] {
            EXPECT_EQ(cell->messageLabel()->text(), MyChatInvitationTableViewCell::invitedByText(names[i]));
            // How to answer has a line of its own, under the inviter's and inside the row, whatever the name.
            EXPECT_EQ(cell->hintLabel()->text(), localizedString("strlocChat_InvitedBy_Info"));
            EXPECT_GE(cell->hintLabel()->frame().minY(), cell->messageLabel()->frame().maxY());
            EXPECT_LE(cell->hintLabel()->frame().maxY(), cell->contentView()->frame().height());
            EXPECT_FALSE(cell->dateLabel()->text().empty());
        });
    }
}

// A message changes its own conversation's row alone: the tab reads that conversation, puts its row where
// its last message places it and leaves the others as they are, in the order a reload lists them; no
// reload. A counter's event without a conversation (a post's) changes nothing of the list.
TEST_F(ChatsTabTest, AMessageMovesItsOwnRowWithoutAReloadAndOnlyWhileTheTabShows) {
    share("g1", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    share("g2", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    use("A");
    storeGroup("old", "Old", 1000);
    storeGroup("same1", "Same one", 5000);
    storeGroup("same2", "Same two", 5000);
    MyTandivo::dataManager().unreadMessageManager()->initialize();
    openTab();
    EXPECT_EQ(ids(), (std::vector<std::string>{"same1", "same2", "old", "g1", "g2"}));
    int before = reloads();
    robot("A").onMain([&] {
        for (int i = 0; i < 5; ++i) platform::NotificationCenter::current().post(MyTD_EVENT_UNREAD_MESSAGE_UPDATED);
    });
    settle();
    EXPECT_EQ(reloads(), before);
    EXPECT_EQ(ids(), (std::vector<std::string>{"same1", "same2", "old", "g1", "g2"}));

    bobSends("g1", "rounds at nine", 1000);
    settle();
    EXPECT_EQ(reloads(), before) << "no reload";
    EXPECT_EQ(ids(), (std::vector<std::string>{"g1", "same1", "same2", "old", "g2"}));
    auto top = row(0);
    robot("A").onMain([&] {
        EXPECT_EQ(top->messageWithSenderLabel()->text(), "rounds at nine");
        EXPECT_EQ(top->unreadLabel()->text(), "1");
        tab_->reloadData();
    });
    settle();
    EXPECT_EQ(ids(), (std::vector<std::string>{"g1", "same1", "same2", "old", "g2"})) << "as a reload lists them";

    // Covered by the conversation screen, the tab no longer follows the events.
    ASSERT_TRUE(robot("A").tapRow(tab_->tableView(), {MyChatsViewController::Conversations, 0}));
    settle();
    before = reloads();
    const size_t lookups = logLinesWith(log_, "MyTD_Conversations_Manager:getPrivateConversation");
    bobSends("g2", "later", 1000);
    settle();
    EXPECT_EQ(reloads(), before);
    EXPECT_EQ(logLinesWith(log_, "MyTD_Conversations_Manager:getPrivateConversation"), lookups);
}

// With 10 conversations and with 1,000, one arriving message reads the conversations of the store as
// often: the tab looks its own conversation up, never every one.
TEST_F(ChatsTabTest, AMessageReadsAsManyConversationsWith10And1000) {
    share("live", "PRIVATE_GROUP", {{"A", ana_}, {"B", bob_}});
    use("A");
    MyTandivo::dataManager().unreadMessageManager()->initialize();
    // The second of two messages, the first having made the conversation the newest.
    const auto arrival = [&](const std::string& text) {
        bobSends("live", text + " (first)", 1000);
        settle();
        const size_t before = logLinesWith(log_, "MyTD_Conversations_DBManager:getConversationById");
        bobSends("live", text, 1000);
        settle();
        EXPECT_EQ(ids().front(), "live");
        return logLinesWith(log_, "MyTD_Conversations_DBManager:getConversationById") - before;
    };
    // The groups' last messages, at 1 to 999 ms, are older than any sent from now on.
    world_.advance(10'000);
    use("A");
    for (int n = 0; n < 9; ++n) storeGroup("g" + std::to_string(n), "Group " + std::to_string(n), 1 + n);
    openTab();
    const size_t at10 = arrival("at ten");
    for (int n = 9; n < 999; ++n) storeGroup("g" + std::to_string(n), "Group " + std::to_string(n), 1 + n);
    robot("A").onMain([&] { tab_->reloadData(); });
    settle();
    ASSERT_EQ(ids().size(), 1000u);
    const size_t at1000 = arrival("at a thousand");
    std::cout << "conversations read per arriving message: " << at10 << " with 10, " << at1000 << " with 1000\n";
    EXPECT_GT(at10, 0u);
    EXPECT_EQ(at1000, at10);
}

}  // namespace
}  // namespace tandivo::test
