#pragma once
// The group creation: a name (the one-line editor), an optional round picture (library, then circular
// crop) and at least two members chosen with the invite picker, a tap on a chosen member's row removing
// them; confirm checks the name and the members, then creates the private group with the picture as
// 800 × 800 and 200 × 200 PNGs and goes back to the chats tab, or shows the connection error and keeps the
// input. The input lives only in the screen. Pushed by the chats tab; main queue only (the lists of
// members are only touched there).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "messaging_ui/GroupFormRows.h"
#include "platform/media/image.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo {

class CircularPictureChooser;
class ScreenHeader;

class MyChatCreatorViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = GroupFormRows::kCellAutoIdentifier;
    static constexpr const char* kCellProfileIdentifier = GroupFormRows::kCellProfileIdentifier;
    static constexpr size_t kMinimumInvitees = 2;
    enum Section { Name = GroupFormRows::Name, Picture = GroupFormRows::Picture, Users, SectionCount };

    MyChatCreatorViewController() = default;

    void onClick_back();
    void onClick_confirm();
    // The shown members become the picker's last selection, and the table redraws.
    void reloadData();
    // The picture flow: the library, then the circular crop.
    void profilePictureButtonPressed();

    // The invited member at index, none at or past the end.
    std::optional<std::string> getPeopleAtIndex(size_t index) const;
    size_t getTotalPeople() const { return peopleToInvite_.size(); }
    // Drops the member at index from the selection (nothing past the end), then reloads.
    void removePeopleAtIndex(size_t index);

    const std::string& conversationName() const { return conversationName_; }
    const std::optional<platform::media::Image>& conversationImage() const { return conversationImage_; }
    const std::vector<std::string>& peopleToInvite() const { return peopleToInvite_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    ScreenProgressOverlay& progressOverlay() { return overlay_; }

    int numberOfSections(platform::ui::TableView&) override { return SectionCount; }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int section) override;
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyChatCreatorViewController> weakSelf();
    std::shared_ptr<platform::ui::TableViewCell> inviteeCell(platform::ui::TableView& table, size_t index);
    void editName();
    void pickPeople();
    void createConversation();

    std::string conversationName_;
    std::optional<platform::media::Image> conversationImage_;
    std::vector<std::string> peopleToInvite_;
    std::vector<std::string> peopleToInviteTemp_;
    std::shared_ptr<CircularPictureChooser> picker_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
