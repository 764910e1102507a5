#include "shell/MyLateralMenuViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/side_menu_controller.h"
#include "platform/ui/table_view.h"
#include "shell/DeviceSingleton.h"
#include "shell/ImageResources.h"
#include "shell/LoginCover.h"
#include "shell/MyLateralMenuMainTableViewCell.h"
#include "shell/RootBadges.h"
#include "shell/VersionGate.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

struct EntryLook {
    const char* titleKey;
    const char* icon;
};

constexpr EntryLook kEntryLooks[MyLateralMenuViewController::kEntries] = {
    {"strloc_tabbar_news", "lt_menu_news_dark.png"},
    {"strloc_tabbar_post", "lt_menu_discussions_dark.png"},
    {"strloc_tabbar_chats", "lt_menu_chats_dark.png"},
    {"strloc_tabbar_users", "lt_menu_contacts_dark.png"},
    {"strloc_tabbar_settings", "tabbar_settings.png"},
};

constexpr double kTitleWidth = 320;
constexpr double kTitleMargin = 15;

}  // namespace

std::shared_ptr<MyLateralMenuViewController> MyLateralMenuViewController::instance() {
    platform::assertMainQueue("MyLateralMenuViewController::instance");
    return DeviceSingleton<MyLateralMenuViewController>::get([] { return create<MyLateralMenuViewController>(); });
}

MyLateralMenuViewController::MyLateralMenuViewController() : screens_(TopLevelScreens::create()) {}

void MyLateralMenuViewController::initWith(std::weak_ptr<platform::ui::SideMenuController> revealController) {
    revealController_ = std::move(revealController);
}

void MyLateralMenuViewController::viewDidLoad() {
    auto self = std::static_pointer_cast<MyLateralMenuViewController>(shared_from_this());
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("menuTable");
    tableView_->registerCell<platform::ui::TableViewCell>("cellIdentifier");
    tableView_->registerCell<MyLateralMenuMainTableViewCell>(MyLateralMenuMainTableViewCell::kReuseIdentifier);
    tableView_->setDataSource(std::weak_ptr<MyLateralMenuViewController>(self));
    tableView_->setDelegate(std::weak_ptr<MyLateralMenuViewController>(self));
    view()->addSubview(tableView_);
    auto title = std::make_shared<platform::ui::Label>(platform::localizedString("strloc_App_Name"));
    // No wider than the part of the menu the container uncovers, so the name is never cut.
    // Centred on the menu's bar, 15 points in from each side: the title never touches the screen's edge.
    title->setFrame({0, 40, std::min(kTitleWidth, platform::ui::SideMenuController::kRevealWidth - 2 * kTitleMargin), 40});
    title->setAlignment(platform::ui::TextAlignment::Left);
    title->setFont(platform::ui::Font::boldSystem(20));
    title->setTextColor(MyUtils::colorFromHexString("#74BD91"));
    navigationItem().setTitleView(title);
    RootBadges::startCounters();
    initObservers();
}

void MyLateralMenuViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MyLateralMenuViewController::openMenu() {
    if (auto container = revealController_.lock()) container->showLeft(true);
    updateBadgeAll();
}

void MyLateralMenuViewController::closeMenu() {
    if (auto container = revealController_.lock()) container->showFront(true);
}

std::shared_ptr<platform::ui::TableViewCell> MyLateralMenuViewController::cellForRow(platform::ui::TableView& table,
                                                                                    platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<MyLateralMenuMainTableViewCell>(MyLateralMenuMainTableViewCell::kReuseIdentifier);
    if (!cell || indexPath.section < 0 || indexPath.section >= kEntries) return cell;
    MyUtils::resetCell(*cell);
    const EntryLook& look = kEntryLooks[indexPath.section];
    cell->setMyText(platform::localizedString(look.titleKey));
    cell->setIcon(ImageResources::imageNamed(look.icon));
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    cells_[indexPath.section] = cell;
    switch (indexPath.section) {
        case kEntryNews: updateBadgeNews(); break;
        case kEntryPosts: updateBadgeDiscussions(); break;
        case kEntryChats: updateBadgeChats(); break;
        case kEntryUsers: updateBadgeUsers(); break;
        default: updateBadgeOptions(); break;
    }
    return cell;
}

std::shared_ptr<platform::ui::ViewController> MyLateralMenuViewController::frontOf(int entry) const {
    switch (entry) {
        case kEntryNews: return screens_.newsNavigationController;
        case kEntryPosts: return screens_.postsNavigationController;
        case kEntryChats: return screens_.myChatsNavigationController;
        case kEntryUsers: return screens_.usersNavigationController;
        case kEntrySponsor: return screens_.settingsNavigationController;
        default: return nullptr;
    }
}

void MyLateralMenuViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const auto front = frontOf(indexPath.section);
    if (!front) return;
    // The stacks keep their screens: an entry chosen again shows its screen where the member left it.
    if (auto container = revealController_.lock()) container->setFront(front, true);
    closeMenu();
    if (auto logged = MyTandivo::dataManager().userLoggedManager()) logged->setOnlineNow();
    updateBadgeAll();
}

int64_t MyLateralMenuViewController::updateBadge(Entry entry, int64_t number) {
    if (const auto& cell = cells_[entry]) cell->setUnreadNum(number);
    return number;
}

int64_t MyLateralMenuViewController::updateBadgeNews() { return updateBadge(kEntryNews, RootBadges::read().news); }
int64_t MyLateralMenuViewController::updateBadgeDiscussions() {
    return updateBadge(kEntryPosts, RootBadges::read().publicUnread);
}
int64_t MyLateralMenuViewController::updateBadgeChats() { return updateBadge(kEntryChats, RootBadges::read().chats()); }
int64_t MyLateralMenuViewController::updateBadgeUsers() { return updateBadge(kEntryUsers, 0); }
// The sponsor badge alone: the administrators' posts are not counted here, unlike on the tab bar.
int64_t MyLateralMenuViewController::updateBadgeOptions() {
    return updateBadge(kEntrySponsor, RootBadges::read().sponsor);
}

void MyLateralMenuViewController::updateBadgeAll() {
    platform::assertMainQueue("MyLateralMenuViewController::updateBadgeAll");
    updateBadgeNews();
    const int64_t discussions = updateBadgeDiscussions();
    const int64_t chats = updateBadgeChats();
    updateBadgeUsers();
    updateBadgeOptions();
    platform::ui::Application::current().setIconBadgeNumber(static_cast<int>(discussions + chats));
}

void MyLateralMenuViewController::initObservers() {
    observers_ = RootObservers::of(std::weak_ptr<MyLateralMenuViewController>(
                                       std::static_pointer_cast<MyLateralMenuViewController>(shared_from_this())),
                                   &MyLateralMenuViewController::updateBadgeAll);
}

void MyLateralMenuViewController::checkVersion(const nlohmann::json& minimumVersion) {
    if (auto container = revealController_.lock()) LoginCover::checkVersion(*container, minimumVersion);
}

void MyLateralMenuViewController::showLoginScreen(bool force) {
    if (auto container = revealController_.lock()) LoginCover::showLoginScreen(*container, force);
}

void MyLateralMenuViewController::createDownloadNewVersion() { VersionGate::createDownloadNewVersion(*this); }

}  // namespace tandivo
