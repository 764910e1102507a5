#pragma once
// Members A, B and C as in ChatUiFixture, with a host of the chat screens on a Device: a tab bar whose
// chat tab (the "conversations-tabbar-index" of the bundle, 0) holds the conversation list's navigation
// scene made by the factory, and a plain "Altrove" screen at the other tab; members writing each other
// or a group through their engines, a minute of World time apart by default, and the list's rows and cells.
#include <memory>
#include <string>

#include "chat_engine_ui/ChatConversationCell.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/ui/tab_bar_controller.h"
#include "tests/support/chat_ui_fixture.h"

namespace tandivo::chat::test {

class ChatListFixture : public ChatUiFixture {
protected:
    static constexpr int kChatTab = 0;
    static constexpr int kOtherTab = 1;

    std::shared_ptr<platform::ui::TabBarController> tabs;
    std::shared_ptr<ChatConversationsVC> list;

    // The list's scene at the chat tab of device's host tab bar, the window's root; the chat tab shows.
    std::shared_ptr<ChatConversationsVC> showListInTabs(platform::Device& device) {
        onMain(device, [&] {
            auto scene = ChatUIManager::getInstance().getConversationsViewController();
            list = std::dynamic_pointer_cast<ChatConversationsVC>(scene->viewControllers().front());
            auto elsewhere = platform::ui::ViewController::create<platform::ui::ViewController>();
            elsewhere->setTitle("Altrove");
            scene->setTitle("Chat");
            tabs = platform::ui::ViewController::create<platform::ui::TabBarController>();
            tabs->setViewControllers({scene, elsewhere});
            platform::ui::Application::current().mainWindow()->setRootViewController(tabs);
        });
        world.drain();
        return list;
    }

    void selectTab(platform::Device& device, int index) {
        onMain(device, [&] { tabs->setSelectedIndex(index); });
        world.drain();
    }

    // from writes text to the member toId, after ms of World time (a minute by default).
    void writeTo(platform::Device& from, const std::string& toId, const std::string& text, int64_t after = 60'000) {
        world.advance(after);
        auto handler = handlerOn(from, toId);
        onMain(from, [&] {
            handler->connect();
            handler->sendTextMessage(text, {});
        });
        world.drain();
    }

    // from writes text in the group, a minute after the last message.
    void writeInGroup(platform::Device& from, const std::string& groupId, const std::string& text) {
        world.advance(60'000);
        auto group = groupOn(from, groupId);
        ASSERT_TRUE(group) << "the group is not known on the writer's Device";
        onMain(from, [&] {
            auto handler = ChatManager::getInstance()->getConversationHandlerForGroup(*group);
            handler->connect();
            handler->sendTextMessage(text, {});
        });
        world.drain();
    }

    // The cell of the conversation row, scrolled into view (nullptr when it is no conversation row).
    std::shared_ptr<ChatConversationCell> rowCell(int row) {
        std::shared_ptr<ChatConversationCell> cell;
        onMain([&] {
            auto table = list->tableView();
            table->scrollToRow({ChatConversationsVC::kConversationsSection, row}, platform::ui::TableView::ScrollPosition::None, false);
            cell = std::dynamic_pointer_cast<ChatConversationCell>(table->cellForRow({ChatConversationsVC::kConversationsSection, row}));
        });
        return cell;
    }

    // The row of the conversation in shown, the list on device (-1 when it shows none).
    int rowIn(platform::Device& device, const std::shared_ptr<ChatConversationsVC>& shown, const std::string& conversationId) {
        int row = -1;
        onMain(device, [&] {
            const auto handler = shown->conversationsHandler();
            if (!handler) return;
            const auto& held = handler->conversations();
            for (size_t i = 0; i < held.size() && row < 0; ++i) {
                if (held[i].conversationId == conversationId) row = static_cast<int>(i);
            }
        });
        return row;
    }

    // The ids of the conversations A's list shows, top first.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        onMain([&] {
            if (auto handler = list->conversationsHandler()) {
                for (const auto& conversation : handler->conversations()) ids.push_back(conversation.conversationId.value_or(""));
            }
        });
        return ids;
    }
};

}  // namespace tandivo::chat::test
