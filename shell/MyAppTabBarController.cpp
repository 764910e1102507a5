#include "shell/MyAppTabBarController.h"

#include <nlohmann/json.hpp>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/timer.h"
#include "shell/DeviceSingleton.h"
#include "shell/ImageResources.h"
#include "shell/LoginCover.h"
#include "shell/MyLoadingViewController.h"
#include "shell/RootBadges.h"
#include "shell/VersionGate.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

constexpr int64_t kLoadingScreenDelayMs = 2500;

}  // namespace

std::shared_ptr<MyAppTabBarController> MyAppTabBarController::instance() {
    platform::assertMainQueue("MyAppTabBarController::instance");
    return DeviceSingleton<MyAppTabBarController>::get([] { return create<MyAppTabBarController>(); });
}

void MyAppTabBarController::viewDidLoad() {
    auto self = std::static_pointer_cast<MyAppTabBarController>(shared_from_this());
    tabBar()->setTranslucent(false);
    setDelegate(std::weak_ptr<MyAppTabBarController>(self));
    screens_ = TopLevelScreens::create();
    setViewControllers({screens_.newsNavigationController, screens_.postsNavigationController,
                        screens_.myChatsNavigationController, screens_.usersNavigationController,
                        screens_.settingsNavigationController});
    setSelectedIndex(kTabChats);
    tabBar()->setBarTintColor(MyUtils::colorFromHexString("cdcdcd"));
    tabBar()->setTintColor(platform::ui::Color::white());
    tabBar()->setTitleColor(platform::ui::Color::white(), true);
    tabBar()->setTitleColor(platform::ui::Color::darkGray(), false);
    using platform::localizedString;
    setTabBarItemIcons(kTabNews, "tabbar_news_active.png", "tabbar_news.png", localizedString("strloc_tabbar_news"));
    setTabBarItemIcons(kTabPosts, "tabbar_discussions_active.png", "tabbar_discussions.png",
                       localizedString("strloc_tabbar_post"));
    setTabBarItemIcons(kTabChats, "tabbar_conversations_active.png", "tabbar_conversations.png",
                       localizedString("strloc_tabbar_chats"));
    setTabBarItemIcons(kTabUsers, "tabbar_contacts_active.png", "tabbar_contacts.png",
                       localizedString("strloc_tabbar_users"));
    setTabBarItemIcons(kTabSponsor, "tabbar_settings_tovik.png", "tabbar_settings_tovik.png", "");
    RootBadges::startCounters();
    updateBadge();
    initObservers();
}

void MyAppTabBarController::viewWillAppear(bool) { refresh(); }

void MyAppTabBarController::setTabBarItemIcons(int index, const std::string& imageSelected,
                                               const std::string& imageNotSelected, const std::string& title) {
    if (index < 0 || static_cast<size_t>(index) >= viewControllers().size()) return;
    platform::ui::TabBarItem& item = viewControllers()[static_cast<size_t>(index)]->tabBarItem();
    item.setImage(ImageResources::imageNamed(imageNotSelected));
    item.setSelectedImage(ImageResources::imageNamed(imageSelected));
    item.setTitle(title);
    item.setImageInsets(title.empty() ? platform::ui::EdgeInsets{kUntitledImageInset, 0, -kUntitledImageInset, 0}
                                      : platform::ui::EdgeInsets{});
}

void MyAppTabBarController::setBadge(int index, int64_t number) {
    if (index < 0 || static_cast<size_t>(index) >= viewControllers().size()) return;
    viewControllers()[static_cast<size_t>(index)]->tabBarItem().setBadgeValue(
        number == 0 ? std::nullopt : std::optional<std::string>(std::to_string(number)));
}

void MyAppTabBarController::updateBadge() {
    platform::assertMainQueue("MyAppTabBarController::updateBadge");
    const RootBadges badges = RootBadges::read();
    setBadgeNews(badges.news);
    setBadgePublic(badges.publicUnread);
    setBadgePrivate(badges.chats());
    platform::ui::Application::current().setIconBadgeNumber(static_cast<int>(badges.icon()));
    setBadgeSponsor(badges.sponsor + badges.admin);
}

void MyAppTabBarController::didSelect(platform::ui::TabBarController&, platform::ui::ViewController&) {
    if (auto logged = MyTandivo::dataManager().userLoggedManager()) logged->setOnlineNow();
    updateBadge();
}

void MyAppTabBarController::initObservers() {
    observers_ = RootObservers::of(
        std::weak_ptr<MyAppTabBarController>(std::static_pointer_cast<MyAppTabBarController>(shared_from_this())),
        &MyAppTabBarController::updateBadge);
}

void MyAppTabBarController::checkVersion(const nlohmann::json& minimumVersion) {
    LoginCover::checkVersion(*this, minimumVersion);
}

void MyAppTabBarController::showLoginScreen(bool force) { LoginCover::showLoginScreen(*this, force); }

void MyAppTabBarController::presentChatViewWithThread(const std::optional<std::string>& conversationId) {
    if (!conversationId || conversationId->empty()) return;
    setSelectedIndex(kTabChats);
    auto chat = platform::ui::ViewController::create<MyConversationChatViewController>(*conversationId);
    chat->setHidesBottomBarWhenPushed(true);
    for (const auto& tab : viewControllers()) {
        auto navigation = std::dynamic_pointer_cast<platform::ui::NavigationController>(tab);
        if (navigation && !navigation->viewControllers().empty()) navigation->popToRoot(false);
    }
    screens_.myChatsNavigationController->push(chat, true);
}

void MyAppTabBarController::changeTab(int index) {
    changeTabTo_ = index;
    refresh();
}

void MyAppTabBarController::changetab() {
    if (changeTabTo_ < 0) return;
    setSelectedIndex(changeTabTo_);
    changeTabTo_ = -1;
}

void MyAppTabBarController::showLoadingScreen() {
    std::weak_ptr<MyAppTabBarController> weak = std::static_pointer_cast<MyAppTabBarController>(shared_from_this());
    platform::ui::Timer::schedule(kLoadingScreenDelayMs, false, [weak](platform::ui::Timer&) {
        if (auto self = weak.lock()) self->showLoadingScreenInternal();
    });
}

void MyAppTabBarController::showLoadingScreenInternal() {
    if (MyTandivo::isFirstOpeningDone()) return;
    present(create<MyLoadingViewController>(), true);
    MyTandivo::dbManager().startUpdateAfterLogin();
}

void MyAppTabBarController::createDownloadNewVersion() { VersionGate::createDownloadNewVersion(*this); }

}  // namespace tandivo
