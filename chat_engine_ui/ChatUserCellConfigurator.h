#pragma once
// Builds the contact picker's rows: the waiting row while contacts synchronise ("WaitCell": spinner, tag
// 1, and the text of "Synchronizing contacts", tag 2), else one "UserCell" per found contact with its
// full name over its id; in add-to-group mode a member's row shows the text of "Just in group" in grey
// and takes no selection look. Rows load no avatar. Owned by its picker, which it points at weakly; main
// queue only.
#include <memory>
#include <optional>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "platform/ui/index_path.h"

namespace platform::ui {
class TableView;
class TableViewCell;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatSelectUserLocalVC;
class ChatUserCell;

class ChatUserCellConfigurator {
public:
    static constexpr const char* kWaitIdentifier = "WaitCell";

    explicit ChatUserCellConfigurator(const std::shared_ptr<ChatSelectUserLocalVC>& vc);

    // Registers the two row kinds on table.
    static void registerCells(platform::ui::TableView& table);
    std::shared_ptr<platform::ui::TableViewCell> configureCellAtIndexPath(platform::ui::IndexPath indexPath);
    void setupUserLabel(const ChatUser& user, ChatUserCell& cell) const;

private:
    std::weak_ptr<ChatSelectUserLocalVC> vc_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::optional<ChatGroup> group_;
};

}  // namespace tandivo::chat
