#pragma once
// The screen through which a member chooses a medium to send or attach (a cropped picture, a video or a
// document), sees it, captions it and hands the record to its caller through savedPressed, then pops
// itself. It sends nothing. Made with ViewController::create and pushed by its caller; main queue only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/MyTD_Media.h"
#include "messaging_ui/MediaPickerSelection.h"
#include "platform/ui/crop_view_controller_delegate.h"
#include "platform/ui/document_picker_delegate.h"
#include "platform/ui/image_picker_delegate.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {
class Button;
class ImagePickerController;
class TableView;
}  // namespace platform::ui

namespace tandivo {

class ScreenHeader;

class MyMediaPickerViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public platform::ui::ImagePickerDelegate,
                                    public platform::ui::DocumentPickerDelegate,
                                    public platform::ui::CropViewControllerDelegate {
public:
    static constexpr const char* kCellAutoIdentifier = "bCellAutoIdentifier";
    static constexpr const char* kCellImageIdentifier = "bCellImageIdentifier";
    static constexpr double kPreviewHeight = 200;
    static constexpr double kConfirmCornerRadius = 10;
    // Receives a copy of the record: the screen is gone by the time the caller uses it.
    using SavedPressed = std::function<void(MyTD_Media)>;

    // Message mode: the chooser of mediaType ("IMAGE", "VIDEO" or "OTHER") opens at the first appearance,
    // with the camera for a picture or video when camera is set.
    static std::shared_ptr<MyMediaPickerViewController> initForMessage(const std::string& mediaType, bool camera = false);
    // A new attachment with the given id.
    static std::shared_ptr<MyMediaPickerViewController> initWithMediaId(const std::string& mediaId);
    // Changing an attachment: the screen works on its own copy.
    static std::shared_ptr<MyMediaPickerViewController> initWithMedia(const MyTD_Media& media);

    void setSavedPressed(SavedPressed savedPressed) { savedPressed_ = std::move(savedPressed); }

    void onClick_Save();
    void onClick_Back();
    void openDataPickerOptions();
    void openMediaSelected();
    void openImagePicker(bool animated);
    void openImageShotPicker(bool animated);
    void openVideoPicker(bool animated);
    void openVideoShotPicker(bool animated);
    void openDocumentPicker(bool animated);

    const MediaPickerSelection& selection() const { return selection_; }
    bool isForMessage() const { return isForMessage_; }
    std::shared_ptr<platform::ui::TableView> tableView() const { return tableView_; }
    std::shared_ptr<platform::ui::Button> confirmButton() const { return confirmButton_; }
    std::shared_ptr<platform::ui::Button> rightButton() const { return rightButton_; }
    std::shared_ptr<ScreenHeader> header() const { return header_; }

    int numberOfSections(platform::ui::TableView&) override { return 2; }
    int numberOfRows(platform::ui::TableView&, int section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table,
                                                            platform::ui::IndexPath indexPath) override;
    std::optional<std::string> titleForHeader(platform::ui::TableView&, int section) override;
    std::optional<std::string> titleForFooter(platform::ui::TableView&, int) override { return std::string(); }
    std::optional<double> heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

    void didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) override;
    void didCancel(platform::ui::ImagePickerController& picker) override;
    void didPickDocuments(platform::ui::DocumentPickerViewController& picker,
                          const std::vector<platform::ui::PickedDocument>& documents) override;
    void didCropToImage(platform::ui::CropViewController& crop, const platform::media::Image& image,
                        platform::media::PixelRect rect, int angle) override;

    // Made through the init functions above.
    MyMediaPickerViewController(MediaPickerSelection selection, bool isForMessage,
                                std::optional<std::string> mediaTypeToPreload, bool camera);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyMediaPickerViewController> weakSelf();
    std::shared_ptr<platform::ui::ImagePickerController> imagePicker();
    std::shared_ptr<platform::ui::ImagePickerController> videoPicker();
    // Presents picker with the camera, or tells the member the Device has none.
    void presentCamera(const std::shared_ptr<platform::ui::ImagePickerController>& picker, bool animated);
    void editCaption();
    void reloadData();

    MediaPickerSelection selection_;
    bool isForMessage_ = false;
    bool isForMessageWithCamera_ = false;
    std::optional<std::string> mediaTypeToPreload_;
    SavedPressed savedPressed_;
    std::shared_ptr<platform::ui::ImagePickerController> imagePicker_;
    std::shared_ptr<platform::ui::ImagePickerController> videoPicker_;
    std::shared_ptr<ScreenHeader> header_;
    std::shared_ptr<platform::ui::TableView> tableView_;
    std::shared_ptr<platform::ui::Button> confirmButton_;
    std::shared_ptr<platform::ui::Button> rightButton_;
};

}  // namespace tandivo
