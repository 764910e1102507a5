#include "platform/ui/image_picker_controller.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"

namespace platform::ui {

void ImagePickerDelegate::didCancel(ImagePickerController& picker) { picker.dismiss(true); }

ImagePickerController::ImagePickerController() = default;

void ImagePickerController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::white());
    auto label = std::make_shared<Label>(sourceType_ == SourceType::Camera ? "Camera" : "Photos");
    label->setIdentifier("imagePickerTitle");
    label->setAlignment(TextAlignment::Center);
    label->setFrame({0, 20, view->frame().width(), 44});
    view->addSubview(label);
    setView(std::move(view));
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
