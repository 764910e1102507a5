#pragma once
// The settings of one conversation, by its type and the member's role: the picture and name (the group's
// administrator edits them), the media list, the members with their roles (the administrator invites more
// and hands the role to an active member), the mute switch, and leaving a group for members who do not
// administer it. Rebuilt from the store each time it appears and after each change it makes; offers what
// the stored record allows, and shows the cloud's refusal of a change as the connection error. Made with
// initWithConversation and pushed (by the conversation screen, or by any screen that has a conversation id);
// main queue only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversations/MyTD_Conversation.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class AlertController;
class NavigationController;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MyChatSettingsViewController : public platform::ui::ViewController,
                                     public platform::ui::TableViewDataSource,
                                     public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellProfilePictureIdentifier = "bCellProfilePictureIdentifier";
    static constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";
    static constexpr const char* kCellSwitchIdentifier = "bCellSwitchIdentifier";
    enum class Section { ImageAndName, Media, People, Mute, Left };

    // The screen for the conversation of that id, to push.
    static std::shared_ptr<MyChatSettingsViewController> initWithConversation(std::string conversationId);
    // onClick_Details: the screen for that conversation pushed on the stack, animated, bottom bar hidden.
    static void pushForConversation(platform::ui::NavigationController& navigation, std::string conversationId);
    explicit MyChatSettingsViewController(std::string conversationId) : conversationId_(std::move(conversationId)) {}

    void onClick_back();
    // Reads the conversation again; the table follows on the main queue.
    void reloadData();

    // The listed member's id at index, none at or past the end.
    std::optional<std::string> getPeopleAtIndex(size_t index) const;
    std::optional<MyTD_Conversation_User> getUserWithId(const std::string& userId) const;
    size_t getTotalPeople() const { return usersToShow_.size(); }

    const std::optional<MyTD_Conversation>& conversation() const { return conversation_; }
    const std::vector<Section>& sections() const { return sections_; }
    // Whether the logged member administers this private group.
    bool administers() const;
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    // The screen shows no overlay of its own; kept for the screens' common operations.
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return static_cast<int>(sections_.size()); }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return ""; }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyChatSettingsViewController> weakSelf();
    void show(const std::optional<MyTD_Conversation>& conversation);
    std::vector<Section> sectionsFor(const MyTD_Conversation& conversation) const;
    std::shared_ptr<platform::ui::TableViewCell> labelCell(platform::ui::TableView& table, const char* key);
    std::shared_ptr<platform::ui::TableViewCell> setImageAndNameCell(platform::ui::TableView& table, bool editable);
    std::shared_ptr<platform::ui::TableViewCell> setPeopleCell(platform::ui::TableView& table, int row);
    std::shared_ptr<platform::ui::TableViewCell> setMuteCell(platform::ui::TableView& table);
    std::string roleOf(const std::string& userId) const;
    void openMediaPage();
    void openImageAndName();
    void openInvitePicker();
    void invite(const std::vector<std::string>& userIds);
    void openMenuPeopleOption();
    void changeAdmin();
    void openLeftConfirm();
    void leftConfirmed();
    void switchMute(bool on);
    void push(std::shared_ptr<platform::ui::ViewController> screen);
    // A sheet whose first action is the cancel one, presented from the navigation stack.
    void presentSheet(const std::shared_ptr<platform::ui::AlertController>& sheet);
    // The refused change's alert, then the record again.
    void changeRefused();

    std::string conversationId_;
    std::optional<MyTD_Conversation> conversation_;
    std::vector<MyTD_Conversation_User> usersToShow_;
    std::vector<Section> sections_;
    std::string userIdSelected_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
