/*
 * Provides the table, title and navigation behaviour that concrete link pages build on. Loading
 * the view creates the table and registers the cell kind, which has to happen before linkRow can
 * obtain a cell from it. Each appearance then restores the bars and reloads the rows. The rows
 * themselves come from the subclass, which can use linkRow to make them and openWebPage to answer
 * a tap.
 */
#include "posts_ui/SponsorLinksScreen.h"

#include "core/MyUtils.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyWebViewViewController.h"

namespace tandivo {

SponsorLinksScreen::SponsorLinksScreen(std::string titleKey, std::string tableName)
    : titleKey_(std::move(titleKey)), tableName_(std::move(tableName)) {}

void SponsorLinksScreen::viewDidLoad() {
    ViewController::viewDidLoad();
    pageTitle_ = platform::localizedString(titleKey_);
    navigationItem().setTitle(pageTitle_);
    // The screen owns the table, so the table gets weak references back; strong ones would form a
    // cycle and keep both alive. The cast restores the full type, from which the data source and
    // delegate interfaces can be reached.
    const std::weak_ptr<SponsorLinksScreen> weak = std::static_pointer_cast<SponsorLinksScreen>(shared_from_this());
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier(tableName_);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->setDataSource(std::weak_ptr<platform::ui::TableViewDataSource>(weak));
    tableView_->setDelegate(std::weak_ptr<platform::ui::TableViewDelegate>(weak));
    view()->addSubview(tableView_);
    reloadData();
}

void SponsorLinksScreen::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    // Touches are switched on again whatever state the table was left in. The table is used
    // unchecked here, so viewDidLoad must have run first.
    tableView_->setUserInteractionEnabled(true);
    reloadData();
}

// The table is created without a frame and takes the view's full size at each layout.
void SponsorLinksScreen::viewDidLayoutSubviews() { tableView_->setFrame(view()->bounds()); }

void SponsorLinksScreen::reloadData() {
    platform::assertMainQueue("SponsorLinksScreen::reloadData");
    // This can be called from outside before the view has loaded, when there is no table yet.
    if (tableView_) tableView_->reloadData();
}

void SponsorLinksScreen::onClick_back() {
    if (const auto navigation = navigationController()) navigation->pop(true);
}

std::optional<double> SponsorLinksScreen::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> SponsorLinksScreen::linkRow(platform::ui::TableView& table,
                                                                        const std::string& text, double textIndent) {
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    if (!cell) return nullptr;
    // The cell may have served another row. Resetting must come before the setters, since it
    // clears the label they fill.
    MyUtils::resetCell(*cell);
    cell->setMyLabelText(text);
    cell->setTextIndent(textIndent);
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    return cell;
}

void SponsorLinksScreen::openWebPage(const std::string& url, const std::string& title) {
    const auto navigation = navigationController();
    // Outside a navigation stack there is nowhere to push, so the request is dropped.
    if (!navigation) return;
    navigation->push(create<MyWebViewViewController>(url, title), true);
}

}  // namespace tandivo
