/*
 * Runs a tab screen made of a custom header above a two-section table. Loading builds both views
 * and connects them to this object through weak references; each appearance restores the bars and
 * reloads the rows. A tap on a row goes through one push helper, with the subclass supplying only
 * the second row's screen. The section number alone tells the rows apart, since each section holds
 * a single row.
 */
#include "messaging_ui/UsersTabScreen.h"

#include "core/MyUtils.h"
#include "messaging_ui/TabHeader.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MyProfilePictureTableViewCell.h"
#include "shell/MyProfileViewController.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

UsersTabScreen::UsersTabScreen(std::string titleKey, std::string findKey)
    : titleKey_(std::move(titleKey)), findKey_(std::move(findKey)) {}

void UsersTabScreen::viewDidLoad() {
    auto root = view();
    // shared_from_this() needs an object already owned by a shared_ptr, so this cannot move into
    // the constructor. The weak form keeps the button's action, which the screen itself owns
    // through the header, from holding the screen alive in a cycle.
    const std::weak_ptr<UsersTabScreen> weak = std::static_pointer_cast<UsersTabScreen>(shared_from_this());
    header_ = std::make_shared<TabHeader>(platform::localizedString(titleKey_));
    header_->buttonLeft()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_LateralMenu();
    });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // Both cell types are registered under the identifiers that the dequeue calls use, before the
    // table can ask for a row.
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    root->addSubview(header_);
    root->addSubview(tableView_);
    ScreenHeader::hideNavigationBar(*this);
}

void UsersTabScreen::viewWillAppear(bool) {
    // Repeated at each appearance, because a screen pushed from here may have shown the bar again.
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(false);
    // Fills the profile row again, so a return from the profile editor does not leave the earlier
    // cell content in place.
    tableView_->reloadData();
}

void UsersTabScreen::viewDidLayoutSubviews() {
    // placeAtTop positions the header and returns the area left for the table.
    tableView_->setFrame(ScreenHeader::placeAtTop(*header_, view()->bounds()));
}

void UsersTabScreen::onClick_LateralMenu() { MyLateralMenuViewController::instance()->openMenu(); }

std::optional<double> UsersTabScreen::heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    if (indexPath.section == ProfileRow) return MyProfilePictureTableViewCell::kHeight;
    // The second row is sized by its content, while the picture row has a fixed height.
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> UsersTabScreen::profileCell(platform::ui::TableView& table) {
    auto cell = table.dequeue<MyProfilePictureTableViewCell>(kCellProfileIdentifier);
    cell->showOwnProfile();
    return cell;
}

std::shared_ptr<platform::ui::TableViewCell> UsersTabScreen::cellForRow(platform::ui::TableView& table,
                                                                        platform::ui::IndexPath indexPath) {
    if (indexPath.section == ProfileRow) return profileCell(table);
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    // A dequeued cell may have served before, so it is reset before its text and accessory are
    // set.
    MyUtils::resetCell(*cell);
    cell->setMyLabelText(platform::localizedString(findKey_));
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

void UsersTabScreen::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    // Clears the highlight first, so the row is not still selected when the member comes back.
    table.deselectRow(indexPath, true);
    if (indexPath.section == ProfileRow) {
        pushHidingTabBar(ViewController::create<MyProfileViewController>());
    } else {
        pushHidingTabBar(makeFindScreen());
    }
}

void UsersTabScreen::pushHidingTabBar(std::shared_ptr<platform::ui::ViewController> screen) {
    auto navigation = navigationController();
    // Outside a navigation stack, or when the subclass returns no screen, the tap has no further
    // effect.
    if (!navigation || !screen) return;
    // Must be set before the push, which is when the flag is read.
    screen->setHidesBottomBarWhenPushed(true);
    navigation->push(std::move(screen), true);
}

}  // namespace tandivo
