#pragma once
// The contact picker: a search bar over the contacts of the local store, searched by full name on the
// next main-queue turn after the last keystroke (so a burst of keystrokes runs one search). While the
// contacts synchronise it shows one waiting row and its search bar takes no touches; at their end it
// lists the contacts for the text in the bar and takes the keyboard. In add-to-group mode (group set
// before it loads) members cannot be picked and a pick is confirmed first. It ends with one completion,
// called after its dismissal: the contact, or nothing and cancelled. It follows the synchroniser until it
// goes, however it goes. The first screen of "SelectContactNavController"; main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatGroup.h"
#include "chat_engine/ChatUser.h"
#include "chat_engine_ui/ChatModalFlow.h"
#include "platform/ui/search_bar_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Device;
}
namespace platform::ui {
class SearchBar;
class TableView;
class Timer;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatContactsSynchronizer;
class ChatSynchDelegate;
class ChatUserCellConfigurator;

class ChatSelectUserLocalVC : public platform::ui::ViewController,
                              public platform::ui::SearchBarDelegate,
                              public platform::ui::TableViewDataSource,
                              public platform::ui::TableViewDelegate,
                              public ChatModalFlow<ChatUser> {
public:
    ~ChatSelectUserLocalVC() override;

    // Add-to-group mode when set before the view loads.
    std::optional<ChatGroup> group;

    void synchStart();
    void synchEnd();
    void CancelAction();
    void selectUser(const ChatUser& user);
    void addUserToGroup(const ChatUser& user);

    // What the picker shows, for its rows and tests.
    bool synchronizing() const { return synchronizing_; }
    const std::optional<std::vector<ChatUser>>& users() const { return users_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::SearchBar> searchBar() const { return searchBar_; }
    // How many searches the store was asked for.
    int searches() const { return searches_; }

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
    void viewWillDisappear(bool animated) override;

private:
    std::weak_ptr<ChatSelectUserLocalVC> weakSelf();
    void setupSynchronizing();
    void userPaused();
    void search();
    void disposeResources();
    // Dismisses the picker, then calls the completion with picked (or nothing) and canceled.
    void finish(const std::optional<ChatUser>& picked, bool canceled);

    std::weak_ptr<platform::Device> device_;
    std::shared_ptr<ChatContactsSynchronizer> contacts_;
    std::shared_ptr<ChatSynchDelegate> subscriber_;
    bool synchronizing_ = false;
    std::optional<std::vector<ChatUser>> users_;
    std::string textToSearch_;
    std::shared_ptr<platform::ui::Timer> searchTimer_;
    int searches_ = 0;
    std::shared_ptr<ChatUserCellConfigurator> cellConfigurator_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::SearchBar> searchBar_;
};

}  // namespace tandivo::chat
