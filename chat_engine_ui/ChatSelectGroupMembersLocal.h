#pragma once
// The second step of creating a group: the chosen members, each with a remove button, and a search of
// the local contacts by full name (never the signed-in user; a chosen contact shows a checkmark and
// cannot be chosen twice). Create writes the group (owner the signed-in user, members the chosen ones and
// the owner) under the progress overlay; more members than a group holds, or a refusal, shows the alert
// of "Group creation error" saying which, and keeps the flow; a success uploads the photo, if any, and closes the flow, then calls the completion with the
// group. Its title wraps onto two lines in the little room the bar's buttons leave. Reached by
// "AddMembers" from ChatCreateGroupVC; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine_ui/ChatModalFlow.h"
#include "platform/media/image.h"
#include "platform/ui/search_bar_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class ProgressOverlay;
class SearchBar;
class TableView;
class Timer;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatSelectGroupMembersLocal : public platform::ui::ViewController,
                                    public platform::ui::SearchBarDelegate,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public ChatModalFlow<ChatGroup> {
public:
    // The remove button's value slot holding its member's id.
    static constexpr const char* kProperty = "property";

    // Set by the first step.
    std::string groupName;
    std::optional<platform::media::Image> profileImage;

    void createGroupAction();
    void CancelAction();
    void addGroupMember(const ChatUser& user);
    void removeButtonPressed(platform::ui::Button& sender);
    bool userIsMember(const ChatUser& user) const;

    const std::vector<ChatUser>& members() const { return members_; }
    const std::optional<std::vector<ChatUser>>& users() const { return users_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    void textDidChange(platform::ui::SearchBar&, const std::string& text) override;
    void willBeginDragging(platform::ui::ScrollView&) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<ChatSelectGroupMembersLocal> weakSelf();
    bool showsResults() const { return users_ && !users_->empty(); }
    void userPaused();
    void dismissUsersMode();
    void enableCreateButton();
    void showWaiting(const std::string& text);
    void hideWaiting();
    void alert(const std::string& title, const std::string& message);
    void created(const ChatGroup& group);
    void close(const ChatGroup& group);

    std::optional<std::vector<ChatUser>> users_;
    std::vector<ChatUser> members_;
    std::shared_ptr<platform::ui::Timer> searchTimer_;
    std::shared_ptr<platform::ui::ProgressOverlay> overlay_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::SearchBar> searchBar_;
};

}  // namespace tandivo::chat
