#pragma once
// The signed-in user's archived conversations, newest first, each with the archived badge, or a
// placeholder when there are none; a tap opens the conversation ("CHAT_SEGUE") after marking it read, a
// swipe offers "unarchive", which only logs: the backend has no way back yet. The scene
// "ArchivedConversations", pushed by the factory on the conversation list's stack. It follows the list
// handler's archived events from loading until it leaves its stack, holding the handler and itself
// weakly. Main queue only.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "chat_engine/ChatConversation.h"
#include "chat_engine_ui/ChatConversationSelection.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Device;
}
namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class CellConfigurator;
class ChatConversationsHandler;

class ChatArchivedConversationsTVC : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
public:
    ~ChatArchivedConversationsTVC() override;

    // Nothing sets it; when false the bar shows the stack's back button.
    bool isModal = false;

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    bool subscribed() const { return added_handle_ != 0; }

    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    std::vector<platform::ui::TableViewRowAction> editActionsForRow(platform::ui::TableView&,
                                                                    platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    void initConversationsHandler();
    void subscribe(const std::shared_ptr<ChatConversationsHandler>& handler);
    void removeSubscribers();
    const ChatConversation* conversationAt(platform::ui::IndexPath indexPath) const;

    std::weak_ptr<platform::Device> device_;
    std::weak_ptr<ChatConversationsHandler> handler_;
    std::shared_ptr<CellConfigurator> cellConfigurator_;
    ChatConversationSelection selection_;
    uint64_t added_handle_ = 0;
    uint64_t deleted_handle_ = 0;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo::chat
