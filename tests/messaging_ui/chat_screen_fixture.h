#pragma once
// Phones of members who chat: each member signed in on a phone of their own with a plain navigation stack
// on its window and a robot playing the member, the conversations shared in the cloud and stored on every
// member's phone with their messages followed, and the conversation screen pushed as its callers push it.
// Finders read the screen's rows and cells.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messaging_ui/MyConversationChatViewController.h"
#include "messaging_ui/MyConversationHeader.h"
#include "messaging_ui/MyConversationInput.h"
#include "messaging_ui/MyMessageBaseCell.h"
#include "messaging_ui/MyMessageMediaCell.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {

class ChatScreenTest : public MessagesCloudTest {
protected:
    // A member signed in on a phone of their own (made current), with a name; answers the member's uid.
    std::string addMember(const std::string& phoneName, const std::string& email, const std::string& firstname,
                          const std::string& lastname) {
        const std::string uid = startPhone(phoneName, email);
        nameMember(firstname, lastname);
        // Others read the name from the member's public node.
        setCloud("users/" + uid + "/public/details",
                 {{"userId", uid}, {"firstname", firstname}, {"lastname", lastname}});
        robots_[phoneName] = std::make_unique<UiRobot>(world_, phone());
        stacks_[phoneName] = std::make_unique<ScreenStack>(*robots_[phoneName]);
        return uid;
    }

    // The conversation in the cloud and stored on each member's phone, its messages followed there.
    void share(const std::string& conversationId, const std::string& type,
               const std::map<std::string, std::string>& phonesToUids) {
        std::map<std::string, std::string> statuses;
        for (const auto& [phoneName, uid] : phonesToUids) statuses[uid] = "ACTIVE";
        shareConversation(conversationId, type, statuses);
        for (const auto& [phoneName, uid] : phonesToUids) {
            use(phoneName);
            storeSharedConversation(conversationId, type, statuses);
            messages().synchMessagesForConversation(conversationId);
        }
        world_.drain();
    }

    // The phone's member opens the conversation: the screen pushed on its stack, settled.
    std::shared_ptr<MyConversationChatViewController> open(const std::string& phoneName,
                                                           const std::string& conversationId) {
        use(phoneName);
        auto screen = stacks_.at(phoneName)->push([&] {
            return platform::ui::ViewController::create<MyConversationChatViewController>(conversationId);
        });
        settle();
        return screen;
    }

    // Past the screen's short end-of-merge delay and whatever it started.
    void settle() { world_.advance(100); }

    UiRobot& robot(const std::string& phoneName) { return *robots_.at(phoneName); }
    ScreenStack& stack(const std::string& phoneName) { return *stacks_.at(phoneName); }

    // The phone's member types text into the bar and taps send.
    void typeAndSend(const std::string& phoneName, const std::string& text) {
        use(phoneName);
        ASSERT_TRUE(robot(phoneName).type("inputTextView", text));
        ASSERT_TRUE(robot(phoneName).tap("sendButton"));
        settle();
    }

    // The texts of the rows, in table order (a media row's caption).
    std::vector<std::string> shownTexts(const std::shared_ptr<MyConversationChatViewController>& screen) {
        std::vector<std::string> texts;
        for (const MyTD_Message& message : screen->getAllMessagesShown()) {
            texts.push_back(message.details.message_type == "MEDIA" ? message.media.caption : message.details.text);
        }
        return texts;
    }

    // The visible cell of the row showing text (nullptr when none).
    template <class Cell = MyMessageBaseCell>
    std::shared_ptr<Cell> visibleCell(const std::string& phoneName,
                                      const std::shared_ptr<MyConversationChatViewController>& screen,
                                      const std::string& text) {
        std::shared_ptr<Cell> found;
        robot(phoneName).onMain([&] {
            for (const auto& cell : screen->tableView()->visibleCells()) {
                auto typed = std::dynamic_pointer_cast<Cell>(cell);
                if (!typed) continue;
                const MyTD_Message& message = typed->getMessage();
                const std::string& shown =
                    message.details.message_type == "MEDIA" ? message.media.caption : message.details.text;
                if (shown == text) found = typed;
            }
        });
        return found;
    }

    // "spinner", "one tick", "two ticks" or "none": what the outgoing cell's marks show.
    static std::string marks(const MyMessageBaseCell& cell) {
        if (!cell.sentFlagError()->hidden()) return "error";
        if (!cell.sentActivityIndicator()->hidden()) return "spinner";
        if (!cell.sentFlag2()->hidden()) return cell.sentFlag1()->hidden() ? "second tick alone" : "two ticks";
        if (!cell.sentFlag1()->hidden()) return "one tick";
        return "none";
    }

    // The rows of the table in view, by index.
    std::vector<int> visibleRows(const std::string& phoneName,
                                 const std::shared_ptr<MyConversationChatViewController>& screen) {
        std::vector<int> rows;
        robot(phoneName).onMain([&] {
            for (const auto& path : screen->tableView()->indexPathsForVisibleRows()) rows.push_back(path.row);
        });
        return rows;
    }

    // The row's frame in the table's visible area: its top and bottom against the content offset.
    std::pair<double, double> rowInView(const std::string& phoneName,
                                        const std::shared_ptr<MyConversationChatViewController>& screen, int row) {
        std::pair<double, double> place;
        robot(phoneName).onMain([&] {
            const auto table = screen->tableView();
            const platform::ui::Rect rect = table->rectForRow({0, row});
            place = {rect.minY() - table->contentOffset().y, rect.maxY() - table->contentOffset().y};
        });
        return place;
    }

    std::map<std::string, std::unique_ptr<UiRobot>> robots_;
    std::map<std::string, std::unique_ptr<ScreenStack>> stacks_;
};

// Ana on phone "A" and Bob on phone "B" share the one-to-one conversation "c1".
class OneToOneChatTest : public ChatScreenTest {
protected:
    void SetUp() override {
        bob_ = addMember("B", "bob@example.com", "Bob", "Bianchi");
        ana_ = addMember("A", "ana@example.com", "Ana", "Rossi");
        share("c1", "1_V_1", {{"A", ana_}, {"B", bob_}});
        use("A");
    }

    // Bob's text stored on the current phone (Ana's), read, created at that time.
    void storeFromBob(const std::string& id, int64_t created) {
        messageTable().insertUpdateMessage(fromBob(newMessage("c1", "1_V_1", ""), id, created));
        messageTable().insertUpdateMessageWithNewStatus(id, "READ");
    }

    // Bob's text of that id ("t<id>"), created at that time, made from message, which newMessage made for "c1" on
    // this phone: a long history made this way looks the phone's member up once, not for every message (a fifth
    // of the cost of storing one).
    MyTD_Message fromBob(MyTD_Message message, const std::string& id, int64_t created) const {
        message.details.text = "t" + id;
        message.details.messageId = id;
        message.details.senderId = bob_;
        message.details.timestamp_creation = created;
        return message;
    }

    std::string ana_;
    std::string bob_;
};

}  // namespace tandivo::test
