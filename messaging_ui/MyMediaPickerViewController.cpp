/*
 * Lets the user choose a picture, a movie or a document with a caption, then gives the result to
 * savedPressed_ and leaves the navigation stack. All paths meet in selection_: the callbacks of
 * the pickers, the crop screen and the caption editor write to it, the table is rebuilt from it by
 * reloadData, and the confirm button reads it. A picture takes one step more than the rest, since
 * it passes through the crop screen before it is stored. Handlers hold the screen weakly, so one
 * that runs after the screen is gone does nothing.
 */
#include "messaging_ui/MyMediaPickerViewController.h"

#include <utility>

#include "core/MyUtils.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyTD_Video.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/color.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/document_picker_view_controller.h"
#include "platform/ui/image_picker_controller.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/ConfirmCloseAlert.h"
#include "shell/ImageCenteredNoButtonTableViewCell.h"
#include "shell/MyModifierStringViewController.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"

namespace tandivo {
namespace {

using platform::localizedString;
using platform::ui::ImagePickerController;

constexpr double kConfirmHeight = 50;
constexpr double kConfirmMargin = 16;

void showError(const char* messageKey) {
    ViewAdditions::alertWithTitle(localizedString("strlocAlertErrorTitle"), localizedString(messageKey));
}

}  // namespace

MyMediaPickerViewController::MyMediaPickerViewController(MediaPickerSelection selection, bool isForMessage,
                                                         std::optional<std::string> mediaTypeToPreload, bool camera)
    : selection_(std::move(selection)),
      isForMessage_(isForMessage),
      isForMessageWithCamera_(camera),
      mediaTypeToPreload_(std::move(mediaTypeToPreload)) {}

// Starts with an empty selection and is the one factory that passes a type to preload, which
// viewDidAppear uses to open a chooser at once.
std::shared_ptr<MyMediaPickerViewController> MyMediaPickerViewController::initForMessage(const std::string& mediaType,
                                                                                         bool camera) {
    return create<MyMediaPickerViewController>(MediaPickerSelection({}, false), true, mediaType, camera);
}

// The media starts with nothing but its id set, and the selection gets false where initWithMedia
// passes true.
std::shared_ptr<MyMediaPickerViewController> MyMediaPickerViewController::initWithMediaId(const std::string& mediaId) {
    MyTD_Media media;
    media.mediaId = mediaId;
    return create<MyMediaPickerViewController>(MediaPickerSelection(std::move(media), false), false, std::nullopt, false);
}

std::shared_ptr<MyMediaPickerViewController> MyMediaPickerViewController::initWithMedia(const MyTD_Media& media) {
    return create<MyMediaPickerViewController>(MediaPickerSelection(media, true), false, std::nullopt, false);
}

// shared_from_this needs a shared pointer to own the screen already, so this cannot be called from
// the constructor. That is why the delegates and handlers are wired in viewDidLoad or later.
std::weak_ptr<MyMediaPickerViewController> MyMediaPickerViewController::weakSelf() {
    return std::static_pointer_cast<MyMediaPickerViewController>(shared_from_this());
}

void MyMediaPickerViewController::viewDidLoad() {
    const auto weak = weakSelf();
    header_ = std::make_shared<ScreenHeader>("pageTitle");
    header_->titleLabel()->setText(localizedString(selection_.isToModify() ? "strlocMediaPicker_Title_Modify"
                                                                           : "strlocMediaPicker_Title_Create"));
    // The screen owns the header and its buttons, so their actions capture it weakly: a strong
    // capture would be a cycle that keeps the screen from being freed.
    header_->backButton()->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_Back();
    });
    // Only a message screen gets this shortcut to the chooser. Without it, rightButton_ is not set
    // here, and the first table row leads to the same sheet.
    if (isForMessage_) {
        rightButton_ = header_->rightButton("rightButton", localizedString("strlocMediaPicker_Media_Choose"));
        rightButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
            if (auto self = weak.lock()) self->openDataPickerOptions();
        });
    }
    confirmButton_ = std::make_shared<platform::ui::Button>();
    confirmButton_->setIdentifier("confirmButton");
    confirmButton_->setTitle(localizedString(isForMessage_ ? "strlocChat_SendButton" : "strlocConfirm"));
    confirmButton_->setBackgroundColor(platform::ui::Color::systemBlue());
    confirmButton_->setTitleColor(platform::ui::Color::white());
    confirmButton_->setCornerRadius(kConfirmCornerRadius);
    confirmButton_->addAction(platform::ui::ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->onClick_Save();
    });
    tableView_ = std::make_shared<platform::ui::TableView>();
    tableView_->setIdentifier("tableView");
    // Both cell kinds must be registered under these identifiers before the table asks for rows,
    // because cellForRow dequeues by them.
    tableView_->registerCell<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    tableView_->registerCell<ImageCenteredNoButtonTableViewCell>(kCellImageIdentifier);
    tableView_->setEstimatedRowHeight(platform::ui::TableView::kEstimatedRowHeight);
    tableView_->setDataSource(weak);
    tableView_->setDelegate(weak);
    auto root = view();
    root->addSubview(header_);
    root->addSubview(tableView_);
    root->addSubview(confirmButton_);
}

void MyMediaPickerViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    if (auto tabs = tabBarController()) tabs->setTabBarHidden(true);
    reloadData();
}

// Acts once, on the type given to initForMessage. With "IMAGE", a camera flag of true opens the
// camera and false the photo library, and "VIDEO" works the same way. "OTHER" opens the document
// picker whatever the flag says, and an unknown type opens nothing, leaving the user with the
// table.
void MyMediaPickerViewController::viewDidAppear(bool) {
    // Only the first appearance opens a chooser: later ones follow a closed picker or crop screen.
    const auto preload = std::exchange(mediaTypeToPreload_, std::nullopt);
    if (!isForMessage_ || !preload) return;
    if (*preload == "IMAGE") {
        isForMessageWithCamera_ ? openImageShotPicker(true) : openImagePicker(true);
    } else if (*preload == "VIDEO") {
        isForMessageWithCamera_ ? openVideoShotPicker(true) : openVideoPicker(true);
    } else if (*preload == "OTHER") {
        openDocumentPicker(true);
    }
}

// Works upward from the bottom edge, and the table takes what is left between the header and the
// button. With a height of 800 the button runs from 734 to 784 and the table ends at 718, so there
// are 16 points above and below the button.
void MyMediaPickerViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double confirmTop = bounds.height() - kConfirmMargin - kConfirmHeight;
    header_->setFrame({0, 0, bounds.width(), ScreenHeader::kHeight});
    tableView_->setFrame({0, ScreenHeader::kHeight, bounds.width(), confirmTop - kConfirmMargin - ScreenHeader::kHeight});
    confirmButton_->setFrame({kConfirmMargin, confirmTop, bounds.width() - 2 * kConfirmMargin, kConfirmHeight});
}

void MyMediaPickerViewController::reloadData() {
    // The table exists only once viewDidLoad has run, so a reload asked for earlier is dropped.
    // Nothing is lost by that, as viewWillAppear reloads on each appearance.
    if (tableView_) tableView_->reloadData();
}

// Section 0 has the row that opens the chooser and, once there is data, a preview row under it.
// Section 1 has just the caption row. heightForRow, cellForRow and didSelectRow rely on this
// numbering, so a new row has to be added in all of them.
int MyMediaPickerViewController::numberOfRows(platform::ui::TableView&, int section) {
    return section == 0 && selection_.hasData() ? 2 : 1;
}

std::optional<std::string> MyMediaPickerViewController::titleForHeader(platform::ui::TableView&, int section) {
    return localizedString(section == 0 ? "strlocMediaPicker_Media_Title" : "strlocMediaPicker_Caption_Title");
}

// The preview row has a fixed height, while the text rows are sized by their content.
std::optional<double> MyMediaPickerViewController::heightForRow(platform::ui::TableView&, platform::ui::IndexPath indexPath) {
    if (indexPath.section == 0 && indexPath.row == 1) return kPreviewHeight;
    return platform::ui::TableView::kAutomaticDimension;
}

std::shared_ptr<platform::ui::TableViewCell> MyMediaPickerViewController::cellForRow(platform::ui::TableView& table,
                                                                                     platform::ui::IndexPath indexPath) {
    const MyTD_Media& media = selection_.media();
    // numberOfRows offers this row only while selection_.hasData() is true. The branch reads
    // media.data without a check of its own, so that condition must go on guarding it.
    if (indexPath.section == 0 && indexPath.row == 1) {
        auto cell = table.dequeue<ImageCenteredNoButtonTableViewCell>(kCellImageIdentifier);
        MyUtils::resetCell(*cell);
        cell->setMedia(media);
        cell->setLabel(MyTD_Media::sizeText(media.data->size()));
        return cell;
    }
    auto cell = table.dequeue<AutoSingleLabelTableViewCell>(kCellAutoIdentifier);
    // A dequeued cell may have served another row before, so it is reset first and then given
    // everything this row shows.
    MyUtils::resetCell(*cell);
    cell->myLabel()->setTextColor(platform::ui::Color::black());
    // A document's caption is its file name, often one long word: cut with "…" rather than split anywhere.
    cell->myLabel()->setLineBreak(platform::ui::LineBreak::TruncateTail);
    cell->setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
    if (indexPath.section == 0) {
        cell->setMyLabelText(localizedString(selection_.hasData() ? "strlocMediaPicker_Media_Modify"
                                                                  : "strlocMediaPicker_Media_Choose"));
    } else {
        // value_or covers an absent caption, so the placeholder is chosen before *media.caption
        // could be read without a value.
        cell->setMyLabelText(MyUtils::isStringEmptyOrNull(media.caption.value_or(""))
                                 ? localizedString("strlocMediaPicker_Caption_PlaceHolder")
                                 : *media.caption);
    }
    return cell;
}

// The caption section is tested first, since its only row is also row 0 and would otherwise open
// the media chooser. What remains after both tests is the preview row.
void MyMediaPickerViewController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    if (indexPath.section == 1) return editCaption();
    if (indexPath.row == 0) return openDataPickerOptions();
    openMediaSelected();
}

// The navigation stack presents the sheet, so without one nothing opens.
void MyMediaPickerViewController::openDataPickerOptions() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto sheet = create<platform::ui::AlertController>("", "",
                                                       platform::ui::AlertController::Style::ActionSheet);
    const auto weak = weakSelf();
    // Adds one entry to the sheet, with the opener given as a member pointer. The outer lambda may
    // hold sheet by reference because it is used only within this method. The inner one outlives
    // the method, so it copies the weak pointer and the member pointer, and it does not hold the
    // sheet that owns it.
    const auto choice = [&sheet, weak](const char* key, void (MyMediaPickerViewController::*open)(bool)) {
        sheet->addAction({localizedString(key), platform::ui::AlertAction::Style::Default, [weak, open] {
                              if (auto self = weak.lock()) ((*self).*open)(true);
                          }});
    };
    sheet->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    choice("strlocMediaPicker_PickerMedia_Image", &MyMediaPickerViewController::openImagePicker);
    choice("strlocMediaPicker_PickerMedia_Image_Shot", &MyMediaPickerViewController::openImageShotPicker);
    choice("strlocMediaPicker_PickerMedia_Video", &MyMediaPickerViewController::openVideoPicker);
    choice("strlocMediaPicker_PickerMedia_Video_Shot", &MyMediaPickerViewController::openVideoShotPicker);
    choice("strlocMediaPicker_PickerMedia_Document", &MyMediaPickerViewController::openDocumentPicker);
    // Where the platform shows an action sheet as a popover, it needs a view to be anchored to.
    sheet->popoverAnchor().setSourceView(view());
    navigation->present(sheet, true);
}

// Opens the preview only if there is data, a type, and a viewer for that type; otherwise the tap
// does nothing. The type is tested for presence before it is dereferenced for hasViewer.
void MyMediaPickerViewController::openMediaSelected() {
    const MyTD_Media& media = selection_.media();
    if (!media.data || !media.media_type || !MessageMediaOpener::hasViewer(*media.media_type)) return;
    MessageMediaOpener::showViewer(*this, *media.media_type, *media.data);
}

// Made at the first use and then kept, so the library and the camera share one picker. Settings
// from the last opening stay on it, which is why each opener sets the source type again before
// presenting.
std::shared_ptr<ImagePickerController> MyMediaPickerViewController::imagePicker() {
    if (!imagePicker_) {
        imagePicker_ = create<ImagePickerController>();
        imagePicker_->setDelegate(weakSelf());
    }
    return imagePicker_;
}

// Kept apart from the picture picker because didFinishPicking recognises a movie by this object's
// address. It is limited to movies when it is made, and that needs no repeating at later openings.
std::shared_ptr<ImagePickerController> MyMediaPickerViewController::videoPicker() {
    if (!videoPicker_) {
        videoPicker_ = create<ImagePickerController>();
        videoPicker_->setMediaTypes({platform::ui::PickedMedia::kMovieType});
        videoPicker_->setDelegate(weakSelf());
    }
    return videoPicker_;
}

// Both camera choices end here. The source is checked before the picker is touched, so on a device
// without a camera the user gets an error alert, the picker keeps its earlier source and nothing
// is presented.
void MyMediaPickerViewController::presentCamera(const std::shared_ptr<ImagePickerController>& picker, bool animated) {
    if (!ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera)) {
        return showError("strlocMediaPicker_Error_NoCamera");
    }
    picker->setSourceType(ImagePickerController::SourceType::Camera);
    present(picker, animated);
}

void MyMediaPickerViewController::openImagePicker(bool animated) {
    auto picker = imagePicker();
    picker->setSourceType(ImagePickerController::SourceType::PhotoLibrary);
    present(picker, animated);
}

void MyMediaPickerViewController::openImageShotPicker(bool animated) { presentCamera(imagePicker(), animated); }

void MyMediaPickerViewController::openVideoPicker(bool animated) {
    auto picker = videoPicker();
    picker->setSourceType(ImagePickerController::SourceType::PhotoLibrary);
    // The camera opener sets Medium on this same picker, so Low has to be set again each time the
    // library is opened.
    picker->setVideoQuality(ImagePickerController::VideoQuality::Low);
    present(picker, animated);
}

void MyMediaPickerViewController::openVideoShotPicker(bool animated) {
    auto picker = videoPicker();
    picker->setVideoQuality(ImagePickerController::VideoQuality::Medium);
    presentCamera(picker, animated);
}

// Unlike the other two pickers, this one is made anew for each opening. It offers PDF, JPEG, PNG
// and BMP and allows one document at a time, which is why didPickDocuments reads only the first.
void MyMediaPickerViewController::openDocumentPicker(bool animated) {
    using platform::ui::DocumentPickerViewController;
    auto picker = create<DocumentPickerViewController>(
        std::vector<std::string>{DocumentPickerViewController::kPdfType, DocumentPickerViewController::kJpegType,
                                 DocumentPickerViewController::kPngType, DocumentPickerViewController::kBmpType},
        DocumentPickerViewController::Mode::Import);
    picker->setAllowsMultipleSelection(false);
    picker->setDelegate(weakSelf());
    present(picker, animated);
}

// Serves both kept pickers and tells them apart by address. A movie is stored at once, whereas a
// picture goes on to the crop screen and is stored only in didCropToImage.
void MyMediaPickerViewController::didFinishPicking(ImagePickerController& picker, const platform::ui::PickedMedia& picked) {
    const auto weak = weakSelf();
    if (&picker == videoPicker_.get()) {
        // Both the type and a path are needed. If either is missing the selection stays as it was,
        // but the picker still closes.
        if (picked.mediaType == platform::ui::PickedMedia::kMovieType && picked.mediaPath) {
            MyTD_Video video;
            video.setFromMediaLibrary(*picked.mediaPath);
            // A movie that cannot be read is only logged: the picker closes, and the reload shows
            // whatever the selection then holds.
            if (!selection_.saveVideo(video)) platform::systemLog("MyMediaPickerViewController: the movie could not be read");
        }
        picker.dismiss(true);
        return reloadData();
    }
    // Copied because picked is just a reference, and the completion below may run after this call
    // has returned.
    const std::optional<platform::media::Image> original = picked.originalImage;
    // The crop screen is presented from the completion, once the picker is gone, because a screen
    // that is still presenting one controller cannot present another. If the screen has been freed
    // meanwhile, or the picker gave no original picture, the flow ends here.
    picker.dismiss(true, [weak, original] {
        auto self = weak.lock();
        if (!self || !original) return;
        auto crop = create<platform::ui::CropViewController>(*original);
        crop->setResetAspectRatioEnabled(false);
        crop->setAspectRatioPickerHidden(false);
        crop->setDelegate(weak);
        self->present(crop, true);
    });
}

// Leaves the selection alone, so cancelling keeps an earlier choice. The picker object stays for
// the next opening.
void MyMediaPickerViewController::didCancel(ImagePickerController& picker) { picker.dismiss(false); }

// The last step for a picture: the cropped image, not the original, goes into the selection. A
// failure to save is logged, and the crop screen closes either way.
void MyMediaPickerViewController::didCropToImage(platform::ui::CropViewController& crop, const platform::media::Image& image,
                                                 platform::media::PixelRect, int) {
    if (!selection_.saveImage(image)) platform::systemLog("MyMediaPickerViewController: the cropped picture could not be redrawn");
    crop.dismiss(true);
    reloadData();
}

void MyMediaPickerViewController::didPickDocuments(platform::ui::DocumentPickerViewController&,
                                                   const std::vector<platform::ui::PickedDocument>& documents) {
    if (documents.empty()) return;
    // A document the selection refuses brings up an error and skips the reload. Unlike the movie
    // and picture paths, this one tells the user about the failure.
    if (!selection_.pickDocument(documents.front())) return showError("strlocMediaPicker_Document_Error");
    reloadData();
}

// The editor starts from the current caption, or from empty text if there is none. Its handler
// writes the new text to the selection before reloading, since the caption row is built from
// there.
void MyMediaPickerViewController::editCaption() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto editor = create<MyModifierStringViewController>(selection_.media().caption.value_or(""),
                                                         localizedString("strlocMediaPicker_Caption_PlaceHolder"),
                                                         localizedString("strlocMediaPicker_Caption_Title"));
    const auto weak = weakSelf();
    editor->setSavedPressed([weak](const std::string& text) {
        auto self = weak.lock();
        if (!self) return;
        self->selection_.setCaption(text);
        self->reloadData();
    });
    navigation->push(editor, true);
}

// The checks run in order: no data gives an error, and data without changes returns quietly with
// the screen left open. Otherwise savedPressed_, if set, receives the media before the pop, so the
// receiver has the result while this screen is still on the stack.
void MyMediaPickerViewController::onClick_Save() {
    if (!selection_.hasData()) return showError("strlocMediaPicker_Error_NoDocumentSelected");
    if (!selection_.hasChanges()) return;
    if (savedPressed_) savedPressed_(selection_.media());
    if (auto navigation = navigationController()) navigation->pop(true);
}

// With something to save, the alert is shown in place of the pop and this method does no more.
// Otherwise the screen is popped at once, and savedPressed_ is not called on either path here.
void MyMediaPickerViewController::onClick_Back() {
    auto navigation = navigationController();
    if (!navigation) return;
    if (selection_.isSomethingToSave()) return ConfirmCloseAlert::present(navigation, view());
    navigation->pop(true);
}

}  // namespace tandivo
