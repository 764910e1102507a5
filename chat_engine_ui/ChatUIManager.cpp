/*
 * Instantiates chat scenes from the storyboard catalog and puts them on screen for the host and
 * for other chat screens. The modal openers take a new scene, cast its first screen to the
 * expected type, hand it its data and callback, and only then present the enclosing navigation
 * controller. The static functions go through the Device's shared instance, which holds the chat
 * tab's index and the banner with its window. Moving to a conversation checks the index, the tab
 * bar and the list in turn before it changes anything on screen.
 */
#include "chat_engine_ui/ChatUIManager.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatManager.h"
#include "chat_engine_ui/ChatArchivedConversationsTVC.h"
#include "chat_engine_ui/ChatConversationsVC.h"
#include "chat_engine_ui/ChatMessagesVC.h"
#include "chat_engine_ui/ChatStoryboard.h"
#include "chat_engine_ui/NotificationAlertView.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/main_bundle.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scene_catalog.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"

namespace tandivo::chat {
namespace {

using platform::ui::NavigationController;
using platform::ui::ViewController;

std::shared_ptr<NavigationController> navigationScene(const char* identifier) {
    // The cast yields nullptr when the scene is not a navigation controller; firstScreen accepts
    // that, so the openers need no test of their own here.
    return std::dynamic_pointer_cast<NavigationController>(ChatStoryboard::catalog()->instantiate(identifier));
}

// The first screen of scene as a T, or nullptr.
template <class T>
std::shared_ptr<T> firstScreen(const std::shared_ptr<NavigationController>& scene) {
    // The empty check must come before front(), which is undefined on an empty vector. A missing
    // scene, an empty one and a first screen of another type all come back as nullptr, so callers
    // test just once.
    if (!scene || scene->viewControllers().empty()) return nullptr;
    return std::dynamic_pointer_cast<T>(scene->viewControllers().front());
}

// Shared by the contact and group flows: Picked is the type handed to the completion, and it also
// selects which ChatModalFlow the scene's first screen must be. When that cast fails, the
// completion is dropped without being called and what names the scene in the log.
template <class Picked>
void openPicker(ViewController& presenter, const std::shared_ptr<NavigationController>& scene,
                typename ChatModalFlow<Picked>::Completion completion, const char* what) {
    auto flow = firstScreen<ChatModalFlow<Picked>>(scene);
    if (!flow) {
        platform::logFormat("No %@ scene to open.", {what});
        return;
    }
    // Set before presenting, so the flow already has its callback when its screen appears. The
    // callback sits on the first screen, while the whole navigation scene is what gets presented.
    flow->completionCallback = std::move(completion);
    presenter.present(scene, true, [] {});
}

}  // namespace

ChatUIManager::ChatUIManager() {
    // When the property list can't be read, the index keeps its initial 0, the same value as for a
    // missing key, so the first tab counts as the chat tab.
    auto info = platform::MainBundle::current().propertyList(ChatManager::kChatInfo);
    if (info.ok()) tabBarIndex = info.value->integer(ChatManager::kTabBarIndexKey).value_or(0);
}

ChatUIManager& ChatUIManager::getInstance() { return platform::Device::current().shared<ChatUIManager>(); }

std::shared_ptr<NotificationAlertView> ChatUIManager::getNotificationAlertInstance() {
    auto& instance = getInstance();
    // The banner and its window are made together on the first call and stored in the shared
    // instance. Later calls return the same banner, so a new message refills it instead of
    // stacking a second window.
    if (!instance.banner_) {
        instance.banner_ = std::make_shared<NotificationAlertView>();
        instance.bannerWindow_ = instance.banner_->initViewWithHeight(kBannerHeight);
    }
    return instance.banner_;
}

void ChatUIManager::showNotificationWithMessage(const std::string& message,
                                                const std::optional<platform::media::Image>& image,
                                                const std::string& sender,
                                                const std::optional<std::string>& senderFullname) {
    auto banner = getNotificationAlertInstance();
    banner->show(message, image, sender, senderFullname.value_or(sender));
}

std::shared_ptr<platform::ui::TabBarController> ChatUIManager::hostTabBar(int64_t index) {
    auto root = platform::ui::Application::current().mainWindow()->rootViewController();
    // Gives nullptr for a root of any other type, which ends in the log line below rather than in
    // a failure.
    auto tabs = std::dynamic_pointer_cast<platform::ui::TabBarController>(root);
    if (!tabs) {
        platform::logFormat("The window's root is no tab bar: no chat tab to move to.");
        return nullptr;
    }
    // Compared as int64_t before any narrowing, so a large configured value can't wrap into a
    // valid tab. With three tabs, 0 to 2 pass and 3 is refused. Callers rely on this check when
    // they index viewControllers() or cast the index to int.
    if (index < 0 || index >= static_cast<int64_t>(tabs->viewControllers().size())) {
        platform::logFormat("The tab bar has no tab %ld.", {index});
        return nullptr;
    }
    return tabs;
}

void ChatUIManager::selectChatTab() {
    const int64_t index = getInstance().tabBarIndex;
    // A negative index means no chat tab, an expected setup, so it returns here before hostTabBar
    // would log it as a bad index.
    if (index < 0) return;
    if (auto tabs = hostTabBar(index)) tabs->setSelectedIndex(static_cast<int>(index));
}

void ChatUIManager::moveToConversationViewWithUser(const std::optional<ChatUser>& user, const std::optional<ChatGroup>& group,
                                                   const std::optional<std::string>& text,
                                                   const std::optional<nlohmann::json>& attributes) {
    const int64_t index = getInstance().tabBarIndex;
    platform::logFormat("processRemoteNotification: messages_tab_index %ld", {index});
    // Tested ahead of hostTabBar so that the log tells a host without a chat tab apart from an
    // index beyond the tab bar's end.
    if (index < 0) {
        platform::logFormat("No Chat Tab configured");
        return;
    }
    auto tabs = hostTabBar(index);
    if (!tabs) return;
    // The list is looked up before anything is dismissed or selected, so when the tab holds some
    // other screen the user's current view stays as it was. The direct indexing is within bounds
    // because hostTabBar has checked index.
    auto list = firstScreen<ChatConversationsVC>(
        std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[static_cast<size_t>(index)]));
    if (!list) {
        platform::logFormat("The chat tab does not hold the conversation list.");
        return;
    }
    // This must run before setSelectedIndex: afterwards selectedViewController() would name the
    // chat tab, and a modal presented from the earlier tab would be left in place. The selected
    // controller may be null, hence the test in the condition.
    if (auto selected = tabs->selectedViewController(); selected && selected->presentationContext()->presentedViewController()) {
        selected->dismiss(false);
    }
    platform::logFormat("openConversationWithRecipient:%@ orGroup: %@ sendText:%@",
        {user ? user->userId.value_or("") : std::string("(null)"), group ? group->groupId.value_or("") : std::string("(null)"),
         text.value_or("(null)")});
    // The chat tab is brought to the front first, then its list is asked to open the conversation.
    // User and group go on unchanged; choosing between them is left to the list.
    tabs->setSelectedIndex(static_cast<int>(index));
    list->openConversationWithUser(user, group, text, attributes);
}

void ChatUIManager::moveToConversationViewWithUser(const ChatUser& user, const std::optional<std::string>& text) {
    // Four arguments pick the full overload, so this does not call itself. The empty group marks a
    // direct conversation, and no attributes are sent.
    moveToConversationViewWithUser(user, std::nullopt, text, std::nullopt);
}

void ChatUIManager::moveToConversationViewWithGroup(const ChatGroup& group, const std::optional<std::string>& text) {
    moveToConversationViewWithUser(std::nullopt, group, text, std::nullopt);
}

std::shared_ptr<NavigationController> ChatUIManager::getConversationsViewController() const {
    return navigationScene(ChatStoryboard::kConversationsNavigationScene);
}

std::shared_ptr<ChatArchivedConversationsTVC> ChatUIManager::getArchivedConversationsViewController() const {
    // Unlike the other getters this returns a bare screen without a navigation controller around
    // it, which is what allows pushArchivedConversationsView to push it on an existing stack.
    return std::dynamic_pointer_cast<ChatArchivedConversationsTVC>(
        ChatStoryboard::catalog()->instantiate(ChatStoryboard::kArchivedConversationsScene));
}

std::shared_ptr<NavigationController> ChatUIManager::getMessagesViewController() const {
    return navigationScene(ChatStoryboard::kConversationNavigationScene);
}

std::shared_ptr<NavigationController> ChatUIManager::getSelectContactViewController() const {
    return navigationScene(ChatStoryboard::kSelectContactNavigationScene);
}

std::shared_ptr<NavigationController> ChatUIManager::getCreateGroupViewController() const {
    return navigationScene(ChatStoryboard::kCreateGroupNavigationScene);
}

std::shared_ptr<NavigationController> ChatUIManager::getSelectGroupViewController() const {
    return navigationScene(ChatStoryboard::kSelectGroupNavigationScene);
}

void ChatUIManager::openConversationsViewAsModal(ViewController& presenter, std::function<void()> completion) const {
    // Keep this one scene for the whole function: calling the getter again would make a different
    // screen, and the settings below would land on one that is never shown.
    auto scene = getConversationsViewController();
    auto list = firstScreen<ChatConversationsVC>(scene);
    if (!list) return;
    // Both are set before present, so the list knows from its first appearance that it is modal
    // and whom to call when dismissed.
    list->isModal = true;
    list->dismissModalCallback = std::move(completion);
    presenter.present(scene, true, [] {});
}

void ChatUIManager::openConversationMessagesViewAsModalWith(const ChatUser& recipient, ViewController& presenter,
                                                            const std::optional<nlohmann::json>& attributes,
                                                            std::function<void()> completion) const {
    auto scene = getMessagesViewController();
    auto conversation = firstScreen<ChatMessagesVC>(scene);
    if (!conversation) return;
    // The recipient, modal flag, callback and attributes are all in place before present, since
    // presenting can load the screen's view. Attributes may be empty, in which case the
    // conversation gets none.
    conversation->recipient = recipient;
    conversation->isModal = true;
    conversation->dismissModalCallback = std::move(completion);
    conversation->attributesToSendAsChatOpens = attributes;
    presenter.present(scene, true, [] {});
}

void ChatUIManager::openSelectContactViewAsModal(ViewController& presenter,
                                                 ChatModalFlow<ChatUser>::Completion completion) const {
    // A new scene is made for each call, so a picker never starts with the callback or state of an
    // earlier one. The last argument is used just for the log.
    openPicker<ChatUser>(presenter, getSelectContactViewController(), std::move(completion), "contact picker");
}

void ChatUIManager::openCreateGroupViewAsModal(ViewController& presenter,
                                               ChatModalFlow<ChatGroup>::Completion completion) const {
    openPicker<ChatGroup>(presenter, getCreateGroupViewController(), std::move(completion), "group creation");
}

void ChatUIManager::openSelectGroupViewAsModal(ViewController& presenter,
                                               ChatModalFlow<ChatGroup>::Completion completion) const {
    openPicker<ChatGroup>(presenter, getSelectGroupViewController(), std::move(completion), "group picker");
}

void ChatUIManager::pushArchivedConversationsView(ViewController& presenter) const {
    auto archived = getArchivedConversationsViewController();
    auto navigation = presenter.navigationController();
    // A push needs a stack: when presenter is in no navigation controller, or the archived scene
    // can't be made, nothing happens.
    if (!archived || !navigation) return;
    navigation->push(archived, true);
}

}  // namespace tandivo::chat
