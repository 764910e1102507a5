#include "platform/ui/image_picker_controller.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

// In the order of the picker's video qualities.
constexpr SystemText kVideoQualityTexts[] = {SystemText::VideoQualityHigh, SystemText::VideoQualityMedium,
                                             SystemText::VideoQualityLow};

}  // namespace

void ImagePickerDelegate::didCancel(ImagePickerController& picker) { picker.dismiss(true); }

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType type) {
    return type != SourceType::Camera || Application::current().cameraAvailable();
}

std::string ImagePickerController::presentationProblem(ViewController&) {
    return isSourceTypeAvailable(sourceType_) ? "" : "this device has no camera";
}

void ImagePickerController::loadView() {
    auto panel = std::make_shared<StandInPanel>(systemText(sourceType_ == SourceType::Camera ? SystemText::Camera : SystemText::Photos));
    panel->setIdentifier("imagePicker");
    panel->setFrame(Application::current().screen().bounds());
    const bool movies = std::find(mediaTypes_.begin(), mediaTypes_.end(), PickedMedia::kMovieType) != mediaTypes_.end();
    std::vector<std::string> lines{StandInPanel::listed(mediaTypes_)};
    if (movies) lines.push_back(systemText(kVideoQualityTexts[static_cast<int>(videoQuality_)]));
    if (allowsEditing_) lines.push_back(systemText(SystemText::Editing));
    panel->setLines(lines);
    setView(std::move(panel));
}

void ImagePickerController::userPicks(const PickedMedia& picked) {
    assertMainQueue("ImagePickerController::userPicks");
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
