#include "posts_ui/MySponsorViewController.h"

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Posts_NetworkManager.h"
#include "posts_ui/MyPostSectionViewController.h"
#include "posts_ui/MySectionBadgeTableViewCell.h"
#include "posts_ui/MySponsorContactsViewController.h"
#include "posts_ui/MySponsorNewsViewController.h"
#include "posts_ui/MySponsorUtilsViewController.h"
#include "posts_ui/SponsorLinksScreen.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ImageResources.h"
#include "shell/MySystem.h"

namespace tandivo {
namespace {

bool sponsorNewsEnabled() {
    const auto constants = MyTandivo::dataManager().constantsManager();
    if (!constants) return false;
    const auto constant = constants->getConstant(MySponsorViewController::kSponsorSectionConstant);
    // Exactly: "enabled" or " ENABLED" leave the sponsor news out.
    return constant && constant->details.value == MySponsorViewController::kSponsorSectionEnabled;
}

}  // namespace

MySponsorViewController::MySponsorViewController() : TopLevelScreen("strlocSponsor_Title") {}

void MySponsorViewController::viewDidLoad() {
    TopLevelScreen::viewDidLoad();
    auto self = std::static_pointer_cast<MySponsorViewController>(shared_from_this());
    const std::weak_ptr<MySponsorViewController> weak = self;
    if (MySystem::withLateralMenu()) {
        menuButton_.emplace(*this, [weak] {
            if (auto shown = weak.lock()) shown->onClick_LateralMenu();
        });
    }
    refreshLateralMenu();
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("sponsorTable");
    tableView_->setEstimatedRowHeight(kRowHeight);
    tableView_->registerCell<AutoSingleLabelTableViewCell>(SponsorLinksScreen::kCellAutoIdentifier);
    tableView_->registerCell<MySectionBadgeTableViewCell>(MySectionBadgeTableViewCell::kReuseIdentifier);
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    reloadData();
}

void MySponsorViewController::viewWillAppear(bool animated) {
    TopLevelScreen::viewWillAppear(animated);
    // The screens it opens hide the bar.
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    addObservers();
    tableView_->setUserInteractionEnabled(true);
    reloadData();
    refreshLateralMenu();
}

void MySponsorViewController::viewWillDisappear(bool animated) {
    TopLevelScreen::viewWillDisappear(animated);
    removeObservers();
}

void MySponsorViewController::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void MySponsorViewController::addObservers() {
    removeObservers();
    auto& center = platform::NotificationCenter::current();
    auto& main = platform::Device::current().mainQueue();
    const std::weak_ptr<MySponsorViewController> weak =
        std::static_pointer_cast<MySponsorViewController>(shared_from_this());
    lateralMenuListener_ = center.addObserver(MyTD_EVENT_UNREAD_MESSAGE_UPDATED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->somethingChanged();
    });
    newPostListener_ = center.addObserver(MyTD_EVENT_POST_ADDED, main, [weak](const auto&) {
        if (auto shown = weak.lock()) shown->somethingChanged();
    });
}

void MySponsorViewController::removeObservers() {
    lateralMenuListener_.reset();
    newPostListener_.reset();
}

void MySponsorViewController::somethingChanged() {
    const std::weak_ptr<MySponsorViewController> weak =
        std::static_pointer_cast<MySponsorViewController>(shared_from_this());
    pendingReload_.request([weak] {
        if (auto shown = weak.lock()) {
            shown->refreshLateralMenu();
            shown->reloadData();
        }
    });
}

void MySponsorViewController::reloadData() {
    platform::assertMainQueue("MySponsorViewController::reloadData");
    pendingReload_.done();
    ++reloads_;
    withSponsorNews_ = sponsorNewsEnabled();
    if (tableView_) tableView_->reloadData();
}

void MySponsorViewController::refreshLateralMenu() {
    if (menuButton_) menuButton_->refresh();
}

std::optional<MySponsorViewController::Row> MySponsorViewController::rowAt(platform::ui::IndexPath indexPath) const {
    switch (indexPath.section) {
        case 0: return indexPath.row == 0 ? std::optional(Row::Utils) : std::nullopt;
        case 1:
            if (indexPath.row == 0) return Row::AdminNews;
            return indexPath.row == 1 ? std::optional(Row::Contacts) : std::nullopt;
        case 2: return withSponsorNews_ && indexPath.row == 0 ? std::optional(Row::SponsorNews) : std::nullopt;
        default: return std::nullopt;
    }
}

std::shared_ptr<platform::ui::TableViewCell> MySponsorViewController::cellForRow(platform::ui::TableView& table,
                                                                                 platform::ui::IndexPath indexPath) {
    const auto row = rowAt(indexPath);
    if (!row) return nullptr;
    if (*row == Row::Utils || *row == Row::Contacts) {
        // Their texts line up with those of the rows with an icon.
        return SponsorLinksScreen::linkRow(
            table, platform::localizedString(*row == Row::Utils ? "strlocSponsor_Utils" : "strlocSponsor_Contacts"),
            platform::ui::TableViewCell::kImageIndent);
    }
    auto cell = table.dequeue<MySectionBadgeTableViewCell>(MySectionBadgeTableViewCell::kReuseIdentifier);
    if (!cell) return nullptr;
    MyUtils::resetCell(*cell);
    const bool admin = *row == Row::AdminNews;
    cell->setMyText(platform::localizedString(admin ? "strlocAdmin_News" : "strlocSponsor_News"));
    cell->setIcon(ImageResources::imageNamed(admin ? "icon_circle.png" : "sponsor_logo.png"));
    const auto counters = MyTandivo::dataManager().unreadMessageManager();
    int64_t unread = 0;
    if (counters) unread = admin ? counters->getAdminBadge() : counters->getSponsorBadge();
    cell->setUnreadNum(unread);
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

void MySponsorViewController::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    const auto navigation = navigationController();
    const auto row = rowAt(indexPath);
    if (!navigation || !row) return;
    std::shared_ptr<platform::ui::ViewController> next;
    switch (*row) {
        case Row::Utils: next = create<MySponsorUtilsViewController>(); break;
        case Row::AdminNews: next = MyPostSectionViewController::initWithAdminPost(); break;
        case Row::Contacts: next = create<MySponsorContactsViewController>(); break;
        case Row::SponsorNews: next = create<MySponsorNewsViewController>(); break;
    }
    next->setHidesBottomBarWhenPushed(true);
    navigation->push(next, true);
}

}  // namespace tandivo
