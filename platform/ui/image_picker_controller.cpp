#include "platform/ui/image_picker_controller.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/stand_in_panel.h"

namespace platform::ui {

void ImagePickerDelegate::didCancel(ImagePickerController& picker) { picker.dismiss(true); }

ImagePickerController::ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(SourceType type) {
    return type != SourceType::Camera || Application::current().cameraAvailable();
}

std::string ImagePickerController::presentationProblem(ViewController&) {
    return isSourceTypeAvailable(sourceType_) ? "" : "this device has no camera";
}

void ImagePickerController::loadView() {
    auto panel = std::make_shared<StandInPanel>(sourceType_ == SourceType::Camera ? "Camera" : "Photos");
    panel->setIdentifier("imagePicker");
    panel->setFrame(Application::current().screen().bounds());
    const bool movies = std::find(mediaTypes_.begin(), mediaTypes_.end(), PickedMedia::kMovieType) != mediaTypes_.end();
    static constexpr const char* kQualities[] = {"high", "medium", "low"};
    std::vector<std::string> lines{StandInPanel::listed(mediaTypes_)};
    if (movies) lines.push_back(std::string("Video quality ") + kQualities[static_cast<int>(videoQuality_)]);
    if (allowsEditing_) lines.push_back("Editing");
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
