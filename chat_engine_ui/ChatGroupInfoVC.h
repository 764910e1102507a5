#pragma once
// A group's information: its photo (round, the group placeholder while there is none), name, members
// (ids until the members' contacts are read from the store when the view loads, names then), id, creator, creation date and administrator, read
// again on every appearance. The name row opens the rename form for the owner ("ChangeGroupName"), the
// members row the member list ("GroupMembers"). A photo tap shows the photo to a member ("imagePreview");
// the owner gets a sheet to show it or pick a new one, which is uploaded under the class-level progress
// overlay and shown, and cached for the other screens, only once stored. The scene "ChatGroupInfoVC",
// pushed by the conversation screen ("GroupInfo"); the group is set before the view loads. Main queue
// only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatDiskImageCache.h"
#include "chat_engine/ChatGroup.h"
#include "chat_engine_ui/ChatProfilePhotoSheet.h"
#include "platform/media/image.h"
#include "platform/ui/image_picker_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class ImageView;
class TableView;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatGroupInfoVC : public platform::ui::ViewController,
                        public platform::ui::TableViewDataSource,
                        public platform::ui::TableViewDelegate,
                        public platform::ui::ImagePickerDelegate {
public:
    static constexpr const char* kSegueGroupMembers = "GroupMembers";
    static constexpr const char* kSegueChangeGroupName = "ChangeGroupName";
    static constexpr const char* kSegueImagePreview = "imagePreview";
    // The id row's text, fixed in code rather than taken from the string table.
    static constexpr const char* kIdFormat = "Id: %@";
    enum Row { Name, Members, Id, CreatedBy, CreatedOn, Admin, RowCount };

    // Set before the view loads; members changed on the member list show on return.
    ChatGroup group;

    void tapProfilePhoto();
    void showPhoto();
    void sendImage(const platform::media::Image& image);

    // What a row shows (filled on every appearance).
    const std::string& labelText(Row row) const { return labels_.at(static_cast<size_t>(row)); }
    const std::optional<platform::media::Image>& currentProfilePhoto() const { return currentProfilePhoto_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }

    int numberOfRows(platform::ui::TableView&, int) override { return RowCount; }
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    void didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void prepareForSegue(const platform::ui::Segue& segue, const std::any& sender) override;

private:
    std::weak_ptr<ChatGroupInfoVC> weakSelf();
    void setupProfileImage(const std::string& groupId);
    void setupCurrentProfileViewWithImage(const ChatDiskImageCache::ImagePtr& image);
    void setupUI();

    std::vector<std::string> labels_ = std::vector<std::string>(RowCount);
    std::optional<platform::media::Image> currentProfilePhoto_;
    std::string profileId_;
    std::shared_ptr<ChatDiskImageCache> imageCache_;
    std::shared_ptr<platform::ui::ImageView> profilePhotoImageView_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    ChatProfilePhotoSheet photoSheet_;
};

}  // namespace tandivo::chat
