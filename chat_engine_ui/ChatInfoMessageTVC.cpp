/*
 * Turns one message into a fixed table of captioned texts. viewDidLoad writes a value for each Row
 * into values_, and cellForRow only pairs them with translated captions, so a message set after
 * loading does not change the rows. Selecting the attributes row starts a segue, and
 * prepareForSegue passes the attributes to the next screen before it shows them.
 */
#include "chat_engine_ui/ChatInfoMessageTVC.h"

#include <iterator>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatLocal.h"
#include "chat_engine_ui/ChatInfoMessageAttributesTVC.h"
#include "chat_engine_ui/ChatPropertyCell.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"

namespace tandivo::chat {
namespace {

// The rows' captions are the Chat table's texts of these keys, in the order of Row.
constexpr const char* kCaptionKeys[] = {
    "message info mtype",       "message info subtype",           "message info date",
    "message info status",      "message info senderFullname",    "message info senderId",
    "message info recipientFullname", "message info recipientId", "message info language",
    "message info channel",     "message info messageId",         "message info attributes"};
// This catches a missing or surplus caption but not a swapped one: a new Row needs its caption at
// the same position in the list.
static_assert(std::size(kCaptionKeys) == ChatInfoMessageTVC::RowCount, "one caption per row");

}  // namespace

std::string ChatInfoMessageTVC::statusNameKey(int32_t status) {
    switch (status) {
        case ChatMessage::kStatusFailed: return "Failed";
        case ChatMessage::kStatusSending: return "Sending";
        case ChatMessage::kStatusQueued: return "Queued";
        case ChatMessage::kStatusSent: return "Sent";
        case ChatMessage::kStatusReceived: return "Server received";
        case ChatMessage::kStatusReturnReceipt: return "Recipient received";
        case ChatMessage::kStatusSeen: return "Recipient seen";
        // The empty key is a signal to statusText, which then shows the bare number.
        default: return "";
    }
}

std::string ChatInfoMessageTVC::statusText(int32_t status) {
    const std::string key = statusNameKey(status);
    if (key.empty()) return std::to_string(status);
    // The name is looked up in the default string table, unlike the captions, which go through
    // ChatLocal. A status of 42, if it has no name, gives just \"42\".
    return platform::format("(%d) %@", {status, platform::localizedString(key)});
}

void ChatInfoMessageTVC::loadView() {
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("infoTable");
    setView(tableView_);
}

void ChatInfoMessageTVC::viewDidLoad() {
    setTitle(kTitle);
    // This pointer is strong despite its name, but it lives only until the method ends. The table
    // is given weak pointers made from it, since the controller owns the table and strong ones
    // could keep both alive.
    const auto weak = std::static_pointer_cast<ChatInfoMessageTVC>(shared_from_this());
    tableView_->registerCell<ChatPropertyCell>(ChatPropertyCell::kReuseIdentifier);
    tableView_->setDataSource(std::weak_ptr<ChatInfoMessageTVC>(weak));
    tableView_->setDelegate(std::weak_ptr<ChatInfoMessageTVC>(weak));
    const ChatMessage& m = message_;
    values_[Mtype] = m.mtype.value_or("");
    values_[Subtype] = m.subtype.value_or("-");
    values_[Date] = platform::DateFormatter::current("dd MMM yyyy HH:mm").format(m.date);
    values_[Status] = statusText(m.status);
    values_[SenderFullname] = m.senderFullname.value_or("");
    values_[SenderId] = m.sender.value_or("");
    values_[RecipientFullname] = m.recipientFullName.value_or("");
    values_[RecipientId] = m.recipient.value_or("");
    values_[Language] = m.lang.value_or("");
    values_[Channel] = m.channel_type.value_or("");
    values_[MessageId] = m.messageId.value_or("");
    // Absent attributes, a value that is not an object and an empty object all show \"-\"; an
    // object with three entries shows \"3 attributes\".
    const bool hasAttributes = m.attributes && m.attributes->is_object() && !m.attributes->empty();
    values_[Attributes] = hasAttributes ? platform::format(kAttributesFormat, {m.attributes->size()}) : "-";
}

std::shared_ptr<platform::ui::TableViewCell> ChatInfoMessageTVC::cellForRow(platform::ui::TableView& table,
                                                                           platform::ui::IndexPath indexPath) {
    auto cell = table.dequeue<ChatPropertyCell>(ChatPropertyCell::kReuseIdentifier);
    // A negative row becomes a very large number in this cast, so the single test against RowCount
    // below covers both ends of the range.
    const auto row = static_cast<size_t>(indexPath.row);
    cell->keyLabel->setText(row < RowCount ? ChatLocal::translate(kCaptionKeys[row]) : "");
    cell->valueLabel->setText(row < RowCount ? values_[row] : "");
    // Set for both cases because a dequeued cell may have served the attributes row before and
    // would keep its arrow.
    cell->setAccessoryType(indexPath.row == Attributes ? platform::ui::AccessoryType::DisclosureIndicator
                                                       : platform::ui::AccessoryType::None);
    return cell;
}

void ChatInfoMessageTVC::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.row == Attributes) performSegue(kSegueAttributes);
}

void ChatInfoMessageTVC::prepareForSegue(const platform::ui::Segue& segue, const std::any&) {
    if (segue.identifier != kSegueAttributes) return;
    if (auto attributes = std::dynamic_pointer_cast<ChatInfoMessageAttributesTVC>(segue.destination)) {
        // A message without attributes passes an empty object, so the row showing \"-\" still
        // opens a list, one with no rows.
        attributes->setAttributes(message_.attributes.value_or(nlohmann::json::object()));
    }
}

}  // namespace tandivo::chat
