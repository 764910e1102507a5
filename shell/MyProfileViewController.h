#pragma once
// The logged member's own profile editor: picture, names, affiliation, specialization and city edited
// into a working copy through the editors and the picker, the e-mail shown, everything saved in one step
// through the logged-user manager, and the log-out. Leaving with unsaved edits asks first; log-out never
// asks. Late answers (a stored picture, the save) do nothing once the screen is gone. Made with
// ViewController::create and pushed; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"
#include "users/MyTD_User_Public.h"

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo {

class CircularPictureChooser;
class ScreenHeader;

class MyProfileViewController : public platform::ui::ViewController,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellProfileIdentifier = "bCellProfileIdentifier";
    // The two row texts fixed in code rather than taken from the string table.
    static constexpr const char* kEmailRowFormat = "Email:\n%@";
    static constexpr const char* kLogoutRowText = "Logout";
    enum Section { Picture, Name, Surname, Affiliation, Specialization, City, Info, SectionCount };

    // Back: pops, or first asks when something is unsaved. Save: always allowed.
    void onClick_LeftButton();
    void onClick_RightButton();
    // Rereads the stored profile and drops every edit and the chosen picture.
    void initialize();
    bool isSomethingToSave() const;
    // The cropped picture as the 800 × 800 PNG and its 200 × 200 PNG thumbnail; a picture that cannot be
    // redrawn leaves the pending picture as it was.
    void saveImage(const platform::media::Image& image);

    const MyTD_User_Public& toSave() const { return toSave_; }
    const std::optional<platform::Bytes>& imageData() const { return imageData_; }
    const std::optional<platform::Bytes>& thumbnailData() const { return thumbnailData_; }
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
    std::weak_ptr<MyProfileViewController> weakSelf();
    std::shared_ptr<platform::ui::TableViewCell> pictureCell(platform::ui::TableView& table);
    void choosePicture();
    void editText(std::string MyTD_User_Public_Details::*field, bool multiLine, const char* titleKey,
                  const char* pageTitleKey);
    void pickSpecialization();
    void logout();

    std::optional<MyTD_User_Public> currentUser_;
    MyTD_User_Public toSave_;
    std::optional<platform::Bytes> imageData_;
    std::optional<platform::Bytes> thumbnailData_;
    std::shared_ptr<CircularPictureChooser> pictureChooser_;
    ScreenProgressOverlay overlay_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
};

}  // namespace tandivo
