#pragma once
// A group's members, the owner marked with the text of "Group administrator". The owner adds a member
// through the contact picker (a full group refuses one, saying so; so does a refused write) and removes
// any other after a confirmation; for anyone else the add button
// is disabled and invisible and the member menu offers no removal (the engine refuses them anyway).
// Each change is written through the engine and then shown from the contacts store. Main queue only.
#include <memory>
#include <string>

#include "chat_engine/ChatGroup.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class TableView;
}

namespace tandivo::chat {

class ChatGroupMembersVC : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
public:
    // Set before the view loads; follows the changes made here.
    ChatGroup group;

    void addMember();
    void showMemberMenu(platform::ui::IndexPath indexPath);
    bool canIRemoveMember(const std::string& userId) const;
    void askToRemoveMember(const std::string& userId, platform::ui::IndexPath indexPath);
    void removeMember(const std::string& userId);

    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::weak_ptr<ChatGroupMembersVC> weakSelf();
    bool iAmOwner() const;
    // Tells the owner that the member was not added, and why.
    void alertAddFailed(const std::string& reason);
    // After a written change: the members' contacts looked up again, then the rows.
    void refreshMembers();

    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo::chat
