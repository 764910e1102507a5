/*
 * Lists a JSON object as key and value rows. viewDidLoad copies the keys, and cellForRow looks
 * each value up again by its key, so the attributes must not be replaced once the view has loaded.
 */
#include "chat_engine_ui/ChatInfoMessageAttributesTVC.h"

#include <nlohmann/json.hpp>

#include "chat_engine/ChatValues.h"
#include "chat_engine_ui/ChatPropertyCell.h"
#include "platform/foundation/format.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {

std::string ChatInfoMessageAttributesTVC::valueText(const nlohmann::json& value) {
    // Taking the string itself avoids the quotes that its JSON form would carry.
    return value.is_string() ? value.get<std::string>() : jsonText(value);
}

void ChatInfoMessageAttributesTVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("attributesTable");
    setView(tableView_);
}

void ChatInfoMessageAttributesTVC::viewDidLoad() {
    allKeys_.clear();
    // Anything but an object, such as an array or null, leaves the key list empty and the table
    // without rows. The keys come out in ascending order, as nlohmann::json keeps them sorted.
    if (attributes_.is_object()) {
        for (auto entry = attributes_.begin(); entry != attributes_.end(); ++entry) allKeys_.push_back(entry.key());
    }
    setTitle("Attributes");
    tableView_->registerCell<ChatPropertyCell>(ChatPropertyCell::kReuseIdentifier);
    tableView_->setDataSource(std::static_pointer_cast<ChatInfoMessageAttributesTVC>(shared_from_this()));
}

std::shared_ptr<platform::ui::TableViewCell> ChatInfoMessageAttributesTVC::cellForRow(platform::ui::TableView& table,
                                                                                     platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<ChatPropertyCell>(ChatPropertyCell::kReuseIdentifier);
    const std::string& key = allKeys_.at(static_cast<size_t>(indexPath.row));
    cell->keyLabel->setText(key);
    // The key was taken from this same object, so the lookup finds an entry and does not insert a
    // new one.
    cell->valueLabel->setText(platform::format("%@", {valueText(attributes_[key])}));
    return cell;
}

}  // namespace tandivo::chat
