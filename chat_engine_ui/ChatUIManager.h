#pragma once
// The chat screens' factory: the one way in for a host application and between the chat screens. It makes
// the scenes of "Chat" (each getter a new screen), presents the modal flows with their completions, pushes
// the archived list, brings a conversation forward in the host's chat tab and shows the new-message
// banner. One per Device (getInstance), its chat tab's index read once from "Chat-Info"
// ("conversations-tabbar-index", 0 when missing; negative: the host has no chat tab). Main queue only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine_ui/ChatModalFlow.h"
#include "platform/media/image.h"

namespace platform::ui {
class NavigationController;
class TabBarController;
class ViewController;
class Window;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatArchivedConversationsTVC;
class ChatConversationsVC;
class NotificationAlertView;

class ChatUIManager {
public:
    static constexpr int64_t kBannerHeight = 60;

    ChatUIManager();

    static ChatUIManager& getInstance();
    // The Device's one banner, made on first use.
    static std::shared_ptr<NotificationAlertView> getNotificationAlertInstance();
    // Fills the banner (the sender's id when the full name is missing) and slides it in.
    static void showNotificationWithMessage(const std::string& message, const std::optional<platform::media::Image>& image,
                                            const std::string& sender, const std::optional<std::string>& senderFullname);

    // Brings the conversation with user (else group) forward in the host's chat tab: whatever the selected
    // tab presents goes without animation, the chat tab is selected and its list opens the conversation,
    // sending text when given. Nothing but a log line without a chat tab, or when the window's root is
    // no tab bar, the index names none of its tabs or that tab's first screen is not the list.
    static void moveToConversationViewWithUser(const std::optional<ChatUser>& user, const std::optional<ChatGroup>& group,
                                               const std::optional<std::string>& text,
                                               const std::optional<nlohmann::json>& attributes);
    static void moveToConversationViewWithUser(const ChatUser& user, const std::optional<std::string>& text = std::nullopt);
    static void moveToConversationViewWithGroup(const ChatGroup& group, const std::optional<std::string>& text = std::nullopt);
    // Selects the host's chat tab (a banner's tap): nothing without one or when it names no tab.
    static void selectChatTab();
    // The host's tab bar when the window's root is one and index names one of its tabs (logged otherwise).
    static std::shared_ptr<platform::ui::TabBarController> hostTabBar(int64_t index);

    // ---- scenes (a new screen on every call) ----
    std::shared_ptr<platform::ui::NavigationController> getConversationsViewController() const;
    std::shared_ptr<ChatArchivedConversationsTVC> getArchivedConversationsViewController() const;
    std::shared_ptr<platform::ui::NavigationController> getMessagesViewController() const;
    std::shared_ptr<platform::ui::NavigationController> getSelectContactViewController() const;
    std::shared_ptr<platform::ui::NavigationController> getCreateGroupViewController() const;
    std::shared_ptr<platform::ui::NavigationController> getSelectGroupViewController() const;

    // ---- modal flows, presented animated by presenter ----
    void openConversationsViewAsModal(platform::ui::ViewController& presenter, std::function<void()> completion) const;
    void openConversationMessagesViewAsModalWith(const ChatUser& recipient, platform::ui::ViewController& presenter,
                                                 const std::optional<nlohmann::json>& attributes,
                                                 std::function<void()> completion) const;
    void openSelectContactViewAsModal(platform::ui::ViewController& presenter,
                                      ChatModalFlow<ChatUser>::Completion completion) const;
    void openCreateGroupViewAsModal(platform::ui::ViewController& presenter,
                                    ChatModalFlow<ChatGroup>::Completion completion) const;
    void openSelectGroupViewAsModal(platform::ui::ViewController& presenter,
                                    ChatModalFlow<ChatGroup>::Completion completion) const;
    // Pushes the archived list, animated, on presenter's navigation stack.
    void pushArchivedConversationsView(platform::ui::ViewController& presenter) const;

    int64_t tabBarIndex = 0;
    // Set by the host application; called with the contact and the screen it is called from.
    std::function<void(const ChatUser& user, platform::ui::ViewController& from)> pushProfileCallback;

private:
    std::shared_ptr<NotificationAlertView> banner_;
    // The banner's own window, kept here: the banner only points at it.
    std::shared_ptr<platform::ui::Window> bannerWindow_;
};

}  // namespace tandivo::chat
