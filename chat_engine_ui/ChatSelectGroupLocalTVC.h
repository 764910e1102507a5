#pragma once
// The group picker: the signed-in user's groups as the engine holds them (its map's order, unsorted; none
// without groups mode), each with the round group picture and its name. It ends with one completion,
// called after its dismissal: the group, or nothing and cancelled. The first screen of
// "SelectGroupNavController"; main queue only.
#include <memory>
#include <vector>

#include "chat_engine/ChatGroup.h"
#include "chat_engine_ui/ChatModalFlow.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class ChatSelectGroupLocalTVC : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public ChatModalFlow<ChatGroup> {
public:
    static constexpr const char* kGroupCell = "group_cell";

    void loadGroups();
    void selectGroup(const ChatGroup& group);
    void CancelAction();

    const std::vector<ChatGroup>& groups() const { return groups_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int) override { return static_cast<int>(groups_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void finish(const std::optional<ChatGroup>& picked, bool canceled);

    std::vector<ChatGroup> groups_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo::chat
