#pragma once
// The ticks of A's own messages as A's phone shows them, with B and C as the members who receive and read:
// where A is (away, its conversation's handler running, or its screen watched), A's screen and the row
// ticks it shows, the statuses the cloud, A's store and A's memory hold, and the members' hosts (a tab bar
// with the conversation list at the chat tab, or a contact screen of the host's own) with every road that
// opens a conversation there and the way back.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat_engine_ui/ChatMessageCell.h"
#include "chat_engine_ui/ChatMessagesTVC.h"
#include "chat_engine_ui/ChatTextMessageRightCell.h"
#include "chat_engine_ui/ChatUIManager.h"
#include "platform/ui/application.h"
#include "platform/ui/bundle_images.h"
#include "platform/ui/image_view.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/chat_list_fixture.h"

namespace tandivo::chat::test {

enum class SenderMode { Away, Running, Watching };

inline const char* nameOf(SenderMode mode) {
    switch (mode) {
        case SenderMode::Away: return "Away";
        case SenderMode::Running: return "Running";
        case SenderMode::Watching: return "Watching";
    }
    return "";
}

// What each status shows on the sender's row, written out: no tick, one, or two.
inline int ticksOfStatus(int32_t status) {
    switch (status) {
        case 100: return 1;
        case 250:
        case 300: return 2;
        default: return 0;
    }
}

class ChatTicksFixture : public ChatListFixture {
protected:
    platform::Device* sender = &a;

    std::string cloudPath(const std::string& conversation, const std::string& id) const {
        return "apps/chat/users/A/messages/" + conversation + "/" + id;
    }
    std::optional<int32_t> cloudStatus(const std::string& conversation, const std::string& id) {
        const auto status = serverValue(cloudPath(conversation, id) + "/status");
        if (!status.is_number()) return std::nullopt;
        return status.get<int32_t>();
    }

    // A's conversation screen on A's phone, the window's root.
    std::shared_ptr<ChatMessagesVC> watch(const std::optional<std::string>& groupId) {
        const auto group = groupId ? groupOn(*sender, *groupId) : std::nullopt;
        return openConversation(*sender, [&](ChatMessagesVC& screen) {
            if (group) {
                screen.group = group;
            } else {
                screen.recipient = ChatUser("B", "Bruno Bson");
            }
        });
    }

    // The cell of the screen's row that shows the message, scrolled into view; nothing when the screen holds
    // no such message or its row shows another.
    std::shared_ptr<ChatMessageCell> shownCell(platform::Device& device, ChatMessagesVC& screen, const std::string& id) {
        int row = -1;
        onMain(device, [&] {
            const auto& held = screen.conversationHandler()->messages();
            for (size_t i = 0; i < held.size() && row < 0; ++i) {
                if (held[i].messageId == id) row = static_cast<int>(i);
            }
        });
        // A table not reloaded yet (what the handler holds changed within the screen's render throttle)
        // shows no row of it.
        int rows = 0;
        onMain(device, [&] { rows = screen.containerTVC()->tableView()->numberOfRows(0); });
        if (row < 0 || row >= rows) return nullptr;
        tandivo::test::UiRobot on{world, device};
        auto cell = std::dynamic_pointer_cast<ChatMessageCell>(on.shownCell(screen.containerTVC()->tableView(), {0, row}));
        bool shows = false;
        onMain(device, [&] { shows = cell && cell->shownMessageId() == id; });
        return shows ? cell : nullptr;
    }

    // The ticks screen's row of the message shows: 0 (none, the clock or the failed mark), 1 or 2; -1 when
    // the screen shows no row of it.
    int shownTicks(platform::Device& device, ChatMessagesVC& screen, const std::string& id) {
        auto cell = std::dynamic_pointer_cast<ChatTextMessageRightCell>(shownCell(device, screen, id));
        if (!cell) return -1;
        int ticks = -1;
        onMain(device, [&] {
            const auto image = cell->statusImageView->image();
            ticks = 0;
            if (!image) return;
            if (chatTableMarkProblem(*image, platform::ui::BundleImages::named("chat_check.png")) == "") ticks = 1;
            if (chatTableMarkProblem(*image, platform::ui::BundleImages::named("chat_double_check.png")) == "") ticks = 2;
        });
        return ticks;
    }

    std::optional<int32_t> heldStatus(platform::Device& device, const std::shared_ptr<ChatConversationHandler>& handler,
                                      const std::string& id) {
        std::optional<int32_t> status;
        onMain(device, [&] {
            if (auto held = handler->findMessageInMemoryById(id)) status = held->status;
        });
        return status;
    }

    // The id of the newest message A's handler holds.
    std::string newestId(const std::shared_ptr<ChatConversationHandler>& handler) {
        std::string id;
        onMain(*sender, [&] { id = handler->messages().back().messageId.value_or(""); });
        return id;
    }

    // A sends text to B and the send settles: the message's id.
    std::string sendFromAToB(const std::string& text) {
        onMain([&] { handlerAB->sendTextMessage(text, {}); });
        world.drain();
        return newestId(handlerAB);
    }

    // A's handler of the conversation stops listening and leaves the manager: nothing on A's phone hears
    // the conversation until it is opened again.
    void leave(const std::string& conversation) {
        onMain(*sender, [&] {
            auto manager = ChatManager::getInstance();
            if (auto handler = manager->handlers.find(conversation); handler != manager->handlers.end()) handler->second->dispose();
            manager->removeConversationHandler(conversation);
        });
        world.drain();
    }

    // device's handler of the conversation (the group's, or the direct one with userId) connected, as
    // when the member opened it earlier in the session: from now on it marks what arrives received.
    std::shared_ptr<ChatConversationHandler> receiveOn(platform::Device& device, const std::optional<std::string>& groupId,
                                                       const std::string& userId) {
        std::shared_ptr<ChatConversationHandler> handler;
        if (groupId) {
            auto group = groupOn(device, *groupId);
            EXPECT_TRUE(group) << "the group is not known on " << device.name();
            if (!group) return nullptr;
            onMain(device, [&] { handler = ChatManager::getInstance()->getConversationHandlerForGroup(*group); });
        } else {
            handler = handlerOn(device, userId);
        }
        connect(device, handler);
        return handler;
    }

    // The member on device taps the conversation's row in its list (shown on first use), reads, and goes
    // back to the list.
    void readFromTheList(platform::Device& device, const std::string& conversation) {
        auto shown = listOn(device);
        tandivo::test::UiRobot on{world, device};
        const int row = rowIn(device, shown, conversation);
        ASSERT_GE(row, 0) << conversation << " is not in the list of " << device.name();
        ASSERT_TRUE(on.tapRow(shown->tableView(), {ChatConversationsVC::kConversationsSection, row}));
        backToTheList(device);
    }

    // The roads besides a row's tap that open a conversation and stay on it.
    enum class Road { Notification, Contact, Modal, Host };

    // The member on device opens the conversation by road and stays on it: it is read as it opens, and
    // what arrives meanwhile is read at once. A notification goes through the engine's move to the chat
    // tab, a picked contact (or group) through the list's opening, the modal road presents it over the
    // other tab, and a host's own contact screen, the window's root instead of the tabs, presents it over
    // itself (a group has neither modal road: it opens as a picked group).
    // Unless settled is false, what the opening sets going settles before this returns.
    void openAndStay(platform::Device& device, const std::optional<std::string>& groupId, const std::string& userId,
                     Road road = Road::Contact, bool settled = true) {
        auto shown = listOn(device);
        auto hostTabs = tabsOn_[&device];
        std::optional<ChatGroup> group;
        if (groupId) group = groupOn(device, *groupId);
        const ChatUser user(userId, userId + " Name");
        onMain(device, [&] {
            if (road == Road::Notification) {
                ChatUIManager::moveToConversationViewWithUser(group ? std::nullopt : std::optional(user), group,
                                                              std::nullopt, std::nullopt);
            } else if (road == Road::Modal && !group) {
                hostTabs->setSelectedIndex(kOtherTab);
                ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(user, *hostTabs->selectedViewController(),
                                                                                   std::nullopt, [] {});
                presentedOn_[&device] = Presented::OverTheOtherTab;
            } else if (road == Road::Host && !group) {
                auto contacts = platform::ui::ViewController::create<platform::ui::ViewController>();
                contacts->setTitle("Contatti");
                platform::ui::Application::current().mainWindow()->setRootViewController(contacts);
                ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(user, *contacts, std::nullopt, [] {});
                presentedOn_[&device] = Presented::OverTheHostsContacts;
            } else if (group) {
                shown->openConversationWithUser(std::nullopt, group, std::nullopt, std::nullopt);
            } else {
                shown->openConversationWithUser(user);
            }
        });
        if (settled) world.drain();
    }

    // The member on device opens the conversation with userId modally over the other tab and closes it: the
    // chat tab shows again, with what it showed before.
    void lookElsewhereAndBack(platform::Device& device, const std::string& userId) {
        listOn(device);
        closePresented(device);
        auto hostTabs = tabsOn_[&device];
        onMain(device, [&] {
            hostTabs->setSelectedIndex(kOtherTab);
            ChatUIManager::getInstance().openConversationMessagesViewAsModalWith(
                ChatUser(userId, userId + " Name"), *hostTabs->selectedViewController(), std::nullopt, [] {});
        });
        world.drain();
        onMain(device, [&] {
            hostTabs->selectedViewController()->dismiss(false);
            hostTabs->setSelectedIndex(kChatTab);
        });
        world.drain();
    }

    // The member on device goes back to its list (or closes the conversation it presented).
    void backToTheList(platform::Device& device) {
        auto shown = lists_[&device];
        if (!shown) return;
        closePresented(device);
        onMain(device, [&] { shown->navigationController()->popToRoot(false); });
        world.drain();
    }

    // The conversation the member on device presented is closed, and its tabs are the window's root again.
    void closePresented(platform::Device& device) {
        const Presented presented = presentedOn_[&device];
        if (presented == Presented::Nothing) return;
        onMain(device, [&] {
            auto window = platform::ui::Application::current().mainWindow();
            if (presented == Presented::OverTheHostsContacts) {
                window->rootViewController()->dismiss(false);
                window->setRootViewController(tabsOn_[&device]);
            } else {
                tabsOn_[&device]->selectedViewController()->dismiss(false);
            }
            tabsOn_[&device]->setSelectedIndex(kChatTab);
        });
        presentedOn_[&device] = Presented::Nothing;
        world.drain();
    }

    // device's list in its host's tabs, shown on first use.
    std::shared_ptr<ChatConversationsVC> listOn(platform::Device& device) {
        auto& shown = lists_[&device];
        if (!shown) {
            shown = showListInTabs(device);
            tabsOn_[&device] = tabs;
        }
        return shown;
    }

    std::map<platform::Device*, std::shared_ptr<ChatConversationsVC>> lists_;
    std::map<platform::Device*, std::shared_ptr<platform::ui::TabBarController>> tabsOn_;
    enum class Presented { Nothing, OverTheOtherTab, OverTheHostsContacts };
    std::map<platform::Device*, Presented> presentedOn_;
};

}  // namespace tandivo::chat::test
