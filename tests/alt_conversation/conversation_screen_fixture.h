#pragma once
// Two or three members on their own phones sharing a conversation (its info in the cloud, stored on each
// phone, its message listener attached on each), with public profiles the header can read; the
// conversation screen opened on a phone's navigation stack and driven by that phone's robot; finders
// for the bubbles a screen lists.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alt_conversation/MyConversationViewController.h"
#include "alt_conversation/TGChatInputTextPanel.h"
#include "alt_conversation/TGBubbleMessageCell.h"
#include "alt_conversation/TGBubbleMessageCellLayout.h"
#include "alt_conversation/TGDeliveryStatusView.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/growing_text_view.h"
#include "platform/ui/text_view.h"
#include "tests/conversations/messages_cloud_fixture.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {

// One phone's view of the screen: its robot, its navigation stack and the screen pushed on it.
struct OpenedConversation {
    std::unique_ptr<UiRobot> robot;
    std::unique_ptr<ScreenStack> stack;
    std::shared_ptr<MyConversationViewController> screen;

    // Texts of the listed messages, newest first.
    std::vector<std::string> texts() {
        std::vector<std::string> shown;
        robot->onMain([&] {
            for (const auto& message : screen->getAllMessagesShown()) shown.push_back(message.details.text);
        });
        return shown;
    }
    std::vector<MyTD_Message> messages() {
        std::vector<MyTD_Message> shown;
        robot->onMain([&] { shown = screen->getAllMessagesShown(); });
        return shown;
    }
    // The delivery mark the item's cell shows ("clock", "1", "2", "error" or "none"), scrolled into view first.
    std::string marks(int item) {
        std::string shown = "no cell";
        robot->onMain([&] {
            auto list = screen->collectionView();
            list->scrollToItem(item, platform::ui::CollectionView::ScrollPosition::CenteredVertically, false);
            auto cell = std::dynamic_pointer_cast<TGBubbleMessageCell>(list->cellForItem(item));
            if (!cell) return;
            const auto& status = *cell->deliveryStatusView();
            const bool visible = !status.hidden();
            if (visible && !status.clockView()->hidden()) shown = "clock";
            else if (visible && !status.checkmark2ImageView()->hidden()) shown = "2";
            else if (visible && !status.checkmark1ImageView()->hidden()) shown = "1";
            else if (visible && !status.errorImageView()->hidden()) shown = "error";
            else shown = "none";
        });
        return shown;
    }
    // The sender line of the item's bubble ("" without one).
    std::string senderLine(int item) {
        std::string line;
        robot->onMain([&] {
            auto bubble = std::dynamic_pointer_cast<TGBubbleMessageCellLayout>(screen->layouts().at(static_cast<size_t>(item)));
            if (bubble && !bubble->usernameLabelFrame().isEmpty()) line = bubble->attributedUsername().text();
        });
        return line;
    }
    std::shared_ptr<TGChatInputTextPanel> panel() {
        std::shared_ptr<TGChatInputTextPanel> made;
        robot->onMain([&] { made = screen->textPanel(); });
        return made;
    }
    // Types text into the panel and taps send.
    void send(const std::string& text) {
        ASSERT_TRUE(robot->type("messageField", text));
        ASSERT_TRUE(robot->tap("sendButton"));
        robot->drain();
    }
};

class ConversationScreenTest : public MessagesCloudTest {
protected:
    static constexpr const char* kChat = "chat1";

    void SetUp() override {
        bob_ = startPhone("B", "bob@example.com");
        publishMember(bob_, "Bruno", "Bianchi");
        ana_ = startPhone("A", "ana@example.com");
        publishMember(ana_, "Ana", "Rossi");
    }

    // The member's public profile in the cloud (last online now) and their own stored name.
    void publishMember(const std::string& uid, const std::string& first, const std::string& last) {
        setCloud("users/" + uid + "/public",
                 {{"details", {{"userId", uid}, {"firstname", first}, {"lastname", last}}},
                  {"status", {{"last_online_timestamp", phone().nowMs()}}}});
        nameMember(first, last);
    }

    // The conversation of these phones' members (name: uid), shared, stored and listened to on each; A
    // stays current.
    void share(const std::string& type, const std::map<std::string, std::string>& phones,
               const nlohmann::json& details = nlohmann::json::object()) {
        std::map<std::string, std::string> statuses;
        for (const auto& [name, uid] : phones) statuses[uid] = "ACTIVE";
        nlohmann::json info = infoNode(kChat, type, statuses);
        info["details"].update(details);
        setCloud(std::string("conversations/") + kChat + "/info", info);
        for (const auto& [name, uid] : phones) {
            use(name);
            storeConversation(kChat, type);
            conversationTable().insertUpdateConversation(kChat, info);
            messages().synchMessagesForConversation(kChat);
            world_.drain();
        }
        use("A");
    }
    void shareOneToOne() { share("1_V_1", {{"A", ana_}, {"B", bob_}}); }

    // The screen pushed on the phone's navigation stack; the phone stays current.
    OpenedConversation open(const std::string& phoneName) {
        use(phoneName);
        OpenedConversation opened;
        opened.robot = std::make_unique<UiRobot>(world_, phone());
        opened.stack = std::make_unique<ScreenStack>(*opened.robot);
        opened.screen = opened.stack->push(
            [] { return platform::ui::ViewController::create<MyConversationViewController>(kChat); });
        world_.drain();
        return opened;
    }

    // A text of the current phone's member through the messages manager; answers its id.
    std::string sendText(const std::string& text) {
        MessageAnswer sent;
        phone().runAsMain([&] { messages().sendMessageText(text, kChat, sent.completion()); });
        world_.drain();
        EXPECT_FALSE(sent.error);
        return sent.value ? sent.value->details.messageId : "";
    }

    std::string ana_;
    std::string bob_;
    SnapshotFolder snapshots_;
};

}  // namespace tandivo::test
