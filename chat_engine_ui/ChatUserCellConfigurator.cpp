/*
 * Turns the picker's current state into table rows: a waiting row during synchronisation,
 * otherwise the contact at the row's index. The table and group are taken from the picker at
 * construction, while the users and the synchronising flag are read afresh for each row.
 * registerCells must have run on that table before rows are asked for.
 */
#include "chat_engine_ui/ChatUserCellConfigurator.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine_ui/ChatSelectUserLocalVC.h"
#include "chat_engine_ui/ChatUserCell.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {

// The group is taken once, so assigning another to the picker later does not change which rows
// show as members; that needs a new configurator.
ChatUserCellConfigurator::ChatUserCellConfigurator(const std::shared_ptr<ChatSelectUserLocalVC>& vc)
    : vc_(vc), tableView_(vc->tableView()), group_(vc->group) {}

void ChatUserCellConfigurator::registerCells(platform::ui::TableView& table) {
    table.registerCell<ChatUserCell>(ChatUserCell::kReuseIdentifier);
    table.registerCell(kWaitIdentifier, [] {
        auto cell = std::make_shared<platform::ui::TableViewCell>();
        auto spinner = std::make_shared<platform::ui::ActivityIndicator>();
        spinner->setTag(1);
        spinner->setIdentifier("waitSpinner");
        spinner->setFrame({0, 0, 20, 20});
        cell->setAccessoryView(spinner);
        cell->textLabel()->setTag(2);
        cell->textLabel()->setIdentifier("waitLabel");
        cell->setSelectionStyle(platform::ui::CellSelectionStyle::None);
        return cell;
    });
}

std::shared_ptr<platform::ui::TableViewCell> ChatUserCellConfigurator::configureCellAtIndexPath(platform::ui::IndexPath indexPath) {
    auto vc = vc_.lock();
    // A picker that has already gone is treated like one still synchronising, so the table still
    // gets a valid cell.
    if (!vc || vc->synchronizing()) {
        auto wait = tableView_->dequeueReusableCell(kWaitIdentifier);
        // Started each time the row is handed out, as a dequeued cell may have been used before.
        if (auto spinner = std::dynamic_pointer_cast<platform::ui::ActivityIndicator>(wait->viewWithTag(1))) spinner->startAnimating();
        wait->textLabel()->setText(ChatLocal::translate("Synchronizing contacts"));
        return wait;
    }
    auto cell = tableView_->dequeue<ChatUserCell>(ChatUserCell::kReuseIdentifier);
    const auto& users = vc->users();
    // The user list may be absent or shorter than the table expects. With three users, rows 0 to 2
    // are filled and row 3 is returned without indexing the list.
    if (users && indexPath.row >= 0 && indexPath.row < static_cast<int>(users->size())) {
        setupUserLabel((*users)[static_cast<size_t>(indexPath.row)], *cell);
    }
    return cell;
}

void ChatUserCellConfigurator::setupUserLabel(const ChatUser& user, ChatUserCell& cell) const {
    cell.fullnameLabel->setText(user.fullname());
    const bool member = group_ && group_->isMember(user.userId.value_or(""));
    cell.useridLabel->setText(member ? ChatLocal::translate("Just in group") : user.userId.value_or(""));
    // Colour and selection style are set for members and others alike, because a reused cell would
    // otherwise keep the look of its previous contact.
    const auto color = member ? platform::ui::Color::gray() : platform::ui::Color::black();
    cell.fullnameLabel->setTextColor(color);
    cell.useridLabel->setTextColor(color);
    cell.setSelectionStyle(member ? platform::ui::CellSelectionStyle::None : platform::ui::CellSelectionStyle::Gray);
}

}  // namespace tandivo::chat
