#pragma once
// The inner data of one message, read once when the view loads: type, subtype, date, status by number
// and name, sender and recipient, language, channel, id and the number of attributes; the attributes row
// opens their list ("attributes"). The scene "ChatInfoMessageTVC"; the message is set before the view
// loads. Main queue only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chat_engine/ChatMessage.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class ChatInfoMessageTVC : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kSegueAttributes = "attributes";
    // The title and the attributes row's format, fixed in code rather than taken from a string table.
    static constexpr const char* kTitle = "Message info";
    static constexpr const char* kAttributesFormat = "%lu attributes";
    enum Row { Mtype, Subtype, Date, Status, SenderFullname, SenderId, RecipientFullname, RecipientId, Language,
               Channel, MessageId, Attributes, RowCount };

    // The key of the default table naming a status, or "" for a status without a name.
    static std::string statusNameKey(int32_t status);
    // "(250) <name>" for a named status, the number alone otherwise.
    static std::string statusText(int32_t status);

    void setMessage(ChatMessage message) { message_ = std::move(message); }
    const ChatMessage& message() const { return message_; }
    // What a row shows as its value (filled when the view loads).
    const std::string& valueOf(Row row) const { return values_.at(static_cast<size_t>(row)); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int) override { return RowCount; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    ChatMessage message_;
    std::vector<std::string> values_ = std::vector<std::string>(RowCount);
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo::chat
