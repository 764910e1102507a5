/*
 * Builds the picker's screen and carries the user's choice to the delegate. loadView puts a cancel
 * button and either a tinted grid or a black viewfinder on a panel, by the source type set at that
 * moment. A cancel with no living delegate dismisses the picker directly, while a pick without one
 * does nothing.
 */
#include "platform/ui/image_picker_controller.h"

#include <iterator>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"
#include "platform/ui/view.h"

namespace platform::ui {
namespace {

constexpr int kGridColumns = 4;
constexpr int kGridRows = 5;
constexpr double kGridGap = 2;
// The library's pictures as a member sees them: a grid of thumbnails (here plain tints of a photo's colours).
constexpr Color kTileColors[] = {Color::rgb(0x9CC7E6), Color::rgb(0x2F6E9E), Color::rgb(0xAFA08A), Color::rgb(0x74BD91),
                                 Color::rgb(0xD9825B), Color::rgb(0x6B5B95), Color::rgb(0xE8D36A)};

// The grid of pictures under the title; the camera's viewfinder is black with its shutter button.
std::shared_ptr<View> pickerContent(bool camera, Rect area) {
    auto content = std::make_shared<View>(area);
    content->setIdentifier(camera ? "cameraViewfinder" : "photoGrid");
    if (camera) {
        content->setBackgroundColor(Color::black());
        constexpr double kShutter = 64;
        // Child frames are relative to content, so only the area's size counts: at a width of 320
        // the shutter starts at x 128, its lower edge 24 above the bottom.
        auto shutter = std::make_shared<View>(
            Rect{(area.width() - kShutter) / 2, area.height() - kShutter - 24, kShutter, kShutter});
        shutter->setBackgroundColor(Color::white());
        shutter->setCornerRadius(kShutter / 2);
        content->addSubview(shutter);
        return content;
    }
    // Four columns need five gaps, counting both outer edges: a width of 320 gives (320 - 10) / 4
    // = 77.5.
    const double side = (area.width() - (kGridColumns + 1) * kGridGap) / kGridColumns;
    for (int n = 0; n < kGridColumns * kGridRows; ++n) {
        const int column = n % kGridColumns;
        const int row = n / kGridColumns;
        auto tile = std::make_shared<View>(
            Rect{kGridGap + column * (side + kGridGap), kGridGap + row * (side + kGridGap), side, side});
        // Steps of 3 through seven tints, shifted by one per row, keep a tile from matching the
        // one beside or below it: tile 5, in row 1, takes (15 + 1) % 7 = 2.
        tile->setBackgroundColor(kTileColors[(n * 3 + row) % std::size(kTileColors)]);
        content->addSubview(tile);
    }
    return content;
}

}  // namespace

// An override replaces this dismissal, and userCancels adds none of its own when a delegate is
// alive.
void ImagePickerDelegate::didCancel(ImagePickerController& picker) { picker.dismiss(true); }

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType type) {
    return type != SourceType::Camera || Application::current().cameraAvailable();
}

std::string ImagePickerController::presentationProblem(ViewController&) {
    return isSourceTypeAvailable(sourceType_) ? "" : "this device has no camera";
}

void ImagePickerController::loadView() {
    const bool camera = sourceType_ == SourceType::Camera;
    auto panel = std::make_shared<StandInPanel>(systemText(camera ? SystemText::Camera : SystemText::Photos));
    panel->setIdentifier("imagePicker");
    panel->setFrame(Application::current().screen().bounds());
    // The panel keeps the button's action and this controller keeps the panel, so a strong pointer
    // here would make a cycle.
    std::weak_ptr<ImagePickerController> weak = std::static_pointer_cast<ImagePickerController>(shared_from_this());
    panel->addBarButton("imagePickerCancel", systemText(SystemText::Cancel), true, [weak] {
        if (auto self = weak.lock()) self->userCancels();
    });
    // Laid out first, because the content takes its frame from contentArea just once.
    panel->layoutIfNeeded();
    panel->addSubview(pickerContent(camera, panel->contentArea()));
    setView(std::move(panel));
}

void ImagePickerController::userPicks(const PickedMedia& picked) {
    assertMainQueue("ImagePickerController::userPicks");
    // Holds the picker while the delegate runs, since dismissing it may release the last other
    // owner.
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->didFinishPicking(*this, picked);
}

void ImagePickerController::userCancels() {
    assertMainQueue("ImagePickerController::userCancels");
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->didCancel(*this);
    else dismiss(true);
}

}  // namespace platform::ui
