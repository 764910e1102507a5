/*
 * Lets a person tick entries in a table and hands the ticked ids to a callback. ids_ and values_
 * are matched by position, and idsSelected_ holds the current choice: a tap changes it and reloads
 * the table, and cellForRow draws from it. Saving filters ids_ by that choice, calls savedPressed_
 * and pops the screen; going back pops without a call, which discards the changes.
 */
#include "shell/MyPickerStringMultiValueKeyViewController.h"

#include <algorithm>

#include "core/MyUtils.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/RoundedSaveButton.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {
constexpr double kMargin = 16;
constexpr double kButtonHeight = 44;

bool contains(const std::vector<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}
}  // namespace

// The selection is copied, so taps here leave the caller's list untouched until the result is
// saved.
MyPickerStringMultiValueKeyViewController::MyPickerStringMultiValueKeyViewController(const Ids& selected, Ids ids,
                                                                                     Ids values, std::string title,
                                                                                     bool onlyOne)
    : ids_(std::move(ids)), values_(std::move(values)), idsSelected_(selected), onlyOne_(onlyOne), title_(std::move(title)) {
    setHidesBottomBarWhenPushed(true);
}

// Passes false for onlyOne, so a picker built with invalid ids allows several choices. The list is
// assigned in the body because a delegating constructor cannot initialise members itself.
MyPickerStringMultiValueKeyViewController::MyPickerStringMultiValueKeyViewController(const Ids& selected, Ids ids,
                                                                                     Ids invalidIds, Ids values,
                                                                                     std::string title)
    : MyPickerStringMultiValueKeyViewController(selected, std::move(ids), std::move(values), std::move(title), false) {
    invalidIds_ = std::move(invalidIds);
}

// With no list given, no id counts as invalid.
bool MyPickerStringMultiValueKeyViewController::isInvalid(const std::string& id) const {
    return invalidIds_ && contains(*invalidIds_, id);
}

bool MyPickerStringMultiValueKeyViewController::isSelected(const std::string& id) const {
    return contains(idsSelected_, id);
}

void MyPickerStringMultiValueKeyViewController::viewDidLoad() {
    auto root = view();
    std::weak_ptr<MyPickerStringMultiValueKeyViewController> weak =
        std::static_pointer_cast<MyPickerStringMultiValueKeyViewController>(shared_from_this());
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(title_);
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_back();
    });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellIdentifier);
    tableView_->setRowHeight(platform::ui::TableView::kAutomaticDimension);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    const std::string saveTitle = platform::localizedString("strlocSave");
    saveButton_ = std::make_shared<RoundedSaveButton>();
    saveButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->savePressed();
    });
    root->addSubview(header_);
    root->addSubview(tableView_);
    root->addSubview(saveButton_);
    tableView_->reloadData();
    navigationItem().setRightItem({saveTitle, std::nullopt, "saveItem", platform::ui::BarButtonItem::Style::Plain, true,
                                   [weak] {
                                       if (auto self = weak.lock()) self->savePressed();
                                   }});
}

void MyPickerStringMultiValueKeyViewController::viewWillAppear(bool) { ScreenHeader::hideNavigationBar(*this); }

void MyPickerStringMultiValueKeyViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    header_->setFrame({0, 0, bounds.width(), ScreenHeader::kHeight});
    const double buttonTop = bounds.height() - kButtonHeight - kMargin;
    // In a view 568 high the button starts at 568 - 44 - 16 = 508 and the table ends at 492, which
    // leaves a 16 gap between them.
    tableView_->setFrame({0, ScreenHeader::kHeight, bounds.width(), buttonTop - kMargin - ScreenHeader::kHeight});
    saveButton_->setFrame({kMargin, buttonTop, bounds.width() - 2 * kMargin, kButtonHeight});
}

int MyPickerStringMultiValueKeyViewController::numberOfRows(platform::ui::TableView&, int) {
    // Rows are counted from ids_, so surplus texts in values_ are not shown.
    return static_cast<int>(ids_.size());
}

std::shared_ptr<platform::ui::TableViewCell> MyPickerStringMultiValueKeyViewController::cellForRow(
    platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellIdentifier);
    // The code below sets a checkmark but does not clear one, so a reused cell relies on this
    // reset to lose the mark of its earlier row.
    MyUtils::resetCell(*cell);
    const auto row = static_cast<size_t>(indexPath.row);
    // A caller's shorter list of texts leaves the rows past it blank rather than reading past its end.
    cell->setMyLabelText(row < values_.size() ? values_[row] : "");
    const std::string& id = ids_[row];
    // Invalid is tested first: such a row is grey and gets no checkmark even if its id came in
    // selected.
    if (isInvalid(id)) {
        cell->myLabel()->setTextColor(platform::ui::Color::lightGray());
    } else {
        cell->myLabel()->setTextColor(platform::ui::Color::black());
        if (isSelected(id)) cell->setAccessoryType(platform::ui::AccessoryType::Checkmark);
    }
    return cell;
}

void MyPickerStringMultiValueKeyViewController::didSelectRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    const std::string& id = ids_.at(static_cast<size_t>(indexPath.row));
    // Taps on an invalid row change nothing, so its id stays as the caller passed it, selected or
    // not.
    if (isInvalid(id)) return;
    if (isSelected(id)) {
        // Removes every equal entry, so an id passed in twice is still unticked by one tap.
        std::erase(idsSelected_, id);
    } else {
        // In single choice the old id goes before the new one is added: with "a" ticked, tapping
        // "c" leaves just "c". Tapping "c" again unticks it, so the choice can also be empty.
        if (onlyOne_) idsSelected_.clear();
        idsSelected_.push_back(id);
    }
    // The whole table is redrawn because in single choice a tap can also remove the checkmark of
    // another row.
    table.reloadData();
}

void MyPickerStringMultiValueKeyViewController::savePressed() {
    platform::assertMainQueue("MyPickerStringMultiValueKeyViewController::savePressed");
    Ids result;
    // Walking ids_ returns the list's order, not the order of taps: from a, b, c, tapping c and
    // then a gives a, c. A selected id that is not in ids_ is left out.
    for (const auto& id : ids_) {
        if (isSelected(id)) result.push_back(id);
    }
    // The callback is optional and runs before the pop, while this screen is still on the stack.
    if (savedPressed_) savedPressed_(result);
    onClick_back();
}

void MyPickerStringMultiValueKeyViewController::onClick_back() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

}  // namespace tandivo
