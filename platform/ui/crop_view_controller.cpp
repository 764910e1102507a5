#include "platform/ui/crop_view_controller.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"

namespace platform::ui {

void CropViewControllerDelegate::didFinishCancelled(CropViewController& crop, bool) { crop.dismiss(true); }

CropViewController::CropViewController(media::Image image, CroppingStyle style) : image_(std::move(image)), style_(style) {}

media::PixelRect CropViewController::initialGuide() const {
    const int w = image_.uprightWidth();
    const int h = image_.uprightHeight();
    if (!squareAspectRatio()) return {0, 0, w, h};
    const int side = std::min(w, h);
    return {(w - side) / 2, (h - side) / 2, side, side};
}

bool CropViewController::userCrops(std::optional<media::PixelRect> rect) {
    assertMainQueue("CropViewController::userCrops");
    auto self = shared_from_this();
    const media::PixelRect guide = rect.value_or(initialGuide());
    auto cropped = image_.upright().cropped(guide);
    if (!cropped.ok()) return false;
    if (auto d = delegate_.lock()) d->didCropToImage(*this, *cropped.value, guide, 0);
    return true;
}

void CropViewController::userCancels() {
    assertMainQueue("CropViewController::userCancels");
    auto self = shared_from_this();
    if (auto d = delegate_.lock()) d->didFinishCancelled(*this, true);
    else dismiss(true);
}

void CropViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::black());
    auto picture = std::make_shared<ImageView>(image_);
    picture->setIdentifier("cropImage");
    picture->setContentMode(ContentMode::AspectFit);
    picture->setFrame(view->bounds());
    view->addSubview(picture);
    setView(std::move(view));
}

}  // namespace platform::ui
