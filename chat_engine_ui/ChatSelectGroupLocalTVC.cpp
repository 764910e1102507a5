/*
 * Lists the engine's groups in a table and ends with one pick or a cancel. loadGroups copies the
 * groups into groups_, from which the rows are counted, drawn and picked. A tapped row goes
 * through selectGroup and the cancel button through CancelAction; both meet in finish, which
 * dismisses the screen before it reports.
 */
#include "chat_engine_ui/ChatSelectGroupLocalTVC.h"

#include "chat_engine/ChatLocal.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatUtil.h"
#include "chat_engine_ui/CellConfigurator.h"
#include "platform/foundation/log.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {

void ChatSelectGroupLocalTVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("groupsTable");
    setView(tableView_);
}

void ChatSelectGroupLocalTVC::viewDidLoad() {
    const auto weak = std::static_pointer_cast<ChatSelectGroupLocalTVC>(shared_from_this());
    setTitle(ChatLocal::translate("Select group"));
    platform::ui::BarButtonItem cancel;
    cancel.title = ChatLocal::translate("cancel");
    cancel.identifier = "cancelButton";
    // Held weakly, because the screen's own navigation item keeps this action and a strong pointer
    // would make a cycle.
    cancel.action = [self = std::weak_ptr<ChatSelectGroupLocalTVC>(weak)] {
        if (auto shown = self.lock()) shown->CancelAction();
    };
    navigationItem().setLeftItem(cancel);
    tableView_->registerCell(kGroupCell, [] {
        auto cell = std::make_shared<platform::ui::TableViewCell>();
        cell->imageView()->setTag(1);
        cell->textLabel()->setTag(2);
        cell->textLabel()->setIdentifier("groupName");
        return cell;
    });
    tableView_->setDataSource(std::weak_ptr<ChatSelectGroupLocalTVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatSelectGroupLocalTVC>(weak));
    // Comes last, since the reload needs the cell registration and the data source in place.
    loadGroups();
}

// Fills the list anew from copies, so later changes in the engine show only after another call.
// Without a manager or a group map the list ends up empty.
void ChatSelectGroupLocalTVC::loadGroups() {
    groups_.clear();
    const auto manager = ChatManager::getInstance();
    if (const auto* all = manager ? manager->allGroups() : nullptr) {
        for (const auto& [id, group] : *all) groups_.push_back(group);
    }
    tableView_->reloadData();
}

std::shared_ptr<platform::ui::TableViewCell> ChatSelectGroupLocalTVC::cellForRow(platform::ui::TableView& table,
                                                                                platform::ui::IndexPath indexPath) {
    auto cell = table.dequeueReusableCell(kGroupCell);
    const auto row = static_cast<size_t>(indexPath.row);
    // A row past the end gets an empty name instead of reading outside groups_; so does a group
    // without a name.
    cell->textLabel()->setText(row < groups_.size() ? groups_[row].name.value_or("") : "");
    const auto picture = CellConfigurator::avatarTypeDirect(false);
    auto round = ChatUtil::circleImage(picture);
    // If the round version cannot be made, the picture is shown uncut.
    cell->imageView()->setImage(round.ok() ? *round.value : picture);
    return cell;
}

void ChatSelectGroupLocalTVC::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    const auto row = static_cast<size_t>(indexPath.row);
    if (row < groups_.size()) selectGroup(groups_[row]);
}

void ChatSelectGroupLocalTVC::selectGroup(const ChatGroup& group) { finish(group, false); }

void ChatSelectGroupLocalTVC::CancelAction() {
    platform::systemLog("Disposing pending image connections...");
    finish(std::nullopt, true);
}

// The common end of picking and cancelling. The completion has to be set beforehand: without one
// the screen stays open.
void ChatSelectGroupLocalTVC::finish(const std::optional<ChatGroup>& picked, bool canceled) {
    view()->endEditing();
    if (!completionCallback) return;
    // The copy lets the dismissal's closure run without touching this screen, which may be gone by
    // then.
    auto callback = completionCallback;
    dismiss(true, [callback, picked, canceled] { callback(picked, canceled); });
}

}  // namespace tandivo::chat
