/*
 * Shows a searchable list of members and leaves each row's accessory and tap to the subclass.
 * viewDidLoad builds the views and then the search, which reports back through two callbacks: one
 * raises the overlay, the other copies the sorted results into toShow_ and redraws. The table's
 * row count, cells and taps are served from toShow_, not from the search itself, so answers that
 * arrive between redraws cannot shift rows under the table. Views, gesture and search hold the
 * screen weakly, because the screen owns them and a strong capture would keep it alive.
 */
#include "messaging_ui/ContactListScreen.h"

#include "core/MyUtils.h"
#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "shell/ScreenHeader.h"

namespace tandivo {

void ContactListScreen::viewDidLoad() {
    auto root = view();
    const std::weak_ptr<ContactListScreen> weak = std::static_pointer_cast<ContactListScreen>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(platform::localizedString(titleKey_));
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_Back();
    });
    searchBar_ = std::make_shared<platform::ui::SearchBar>();
    searchBar_->setIdentifier("searchBar");
    // An empty field says what it is for.
    searchBar_->setPlaceholder(platform::localizedString("strlocUsersSearchPlaceholder"));
    searchBar_->setDelegate(weak);
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->registerCell<MyContactProfileTableViewCell>(kCellProfileIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    root->addSubview(header_);
    root->addSubview(searchBar_);
    root->addSubview(tableView_);
    // Only ends the typing: the tap still reaches the rows.
    auto tap = std::make_shared<platform::ui::TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->viewTapped();
    });
    // With cancelling left on, a recognised tap would be taken from the table and didSelectRow
    // would not run.
    tap->setCancelsTouchesInView(false);
    root->addGestureRecognizer(tap);
    ScreenHeader::hideNavigationBar(*this);

    // Built after the views because the second callback reaches tableView_ through reloadData.
    // That callback runs for each answer, so the overlay goes at the first one while later answers
    // still add rows.
    search_.emplace(ContactSearch::Callbacks{
        [weak] {
            if (auto self = weak.lock()) self->overlay_.showHUD(*self->view());
        },
        [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->reloadData();
            self->overlay_.hideHUD();
        }});
    search_->showAllStored();
    // showAllStored calls no callback, so the first fill is drawn by hand; search_ must be set by
    // now, as reloadData dereferences it.
    reloadData();
}

void ContactListScreen::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    // Redraws from the existing toShow_ without asking the search again, so configureRow runs anew
    // and accessories follow changes made on a pushed screen.
    tableView_->reloadData();
}

void ContactListScreen::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double top = ScreenHeader::kHeight + platform::ui::SearchBar::kHeight;
    header_->setFrame({0, 0, bounds.width(), ScreenHeader::kHeight});
    searchBar_->setFrame({0, ScreenHeader::kHeight, bounds.width(), platform::ui::SearchBar::kHeight});
    tableView_->setFrame({0, top, bounds.width(), bounds.height() - top});
}

void ContactListScreen::onClick_Back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void ContactListScreen::reloadData() {
    platform::assertMainQueue("ContactListScreen::reloadData");
    // toShow_ is replaced before the table reloads, since the reload asks for its size and rows.
    toShow_ = search_->sortedResults();
    tableView_->reloadData();
}

void ContactListScreen::viewTapped() { searchBar_->endEditing(); }

// Blank text needs no special case here: the search refills the list and calls answered itself,
// which redraws.
void ContactListScreen::searchButtonClicked(platform::ui::SearchBar& bar) { search_->search(bar.text()); }

std::optional<double> ContactListScreen::heightForRow(platform::ui::TableView&, platform::ui::IndexPath) {
    return MyContactProfileTableViewCell::kHeight;
}

std::shared_ptr<platform::ui::TableViewCell> ContactListScreen::cellForRow(platform::ui::TableView& table,
                                                                           platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<MyContactProfileTableViewCell>(kCellProfileIdentifier);
    // A dequeued cell may have served another row, so it is reset before the new member and
    // accessory go in.
    MyUtils::resetCell(*cell);
    const MyTD_User_Public& user = toShow_.at(static_cast<size_t>(indexPath.row));
    cell->setUser(user);
    configureRow(*cell, user);
    return cell;
}

void ContactListScreen::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned
    // number. With three members shown, row 3 is ignored.
    if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= toShow_.size()) return;
    // A copy: the tap may reload the list.
    const MyTD_User_Public user = toShow_[static_cast<size_t>(indexPath.row)];
    userSelected(user);
}

}  // namespace tandivo
