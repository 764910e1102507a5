/*
 * Leads the user from the photo library through a square, circular crop to a callback with the
 * cropped image. The chooser is delegate to both screens and hands itself to them weakly, so its
 * owner must keep it alive until the crop ends. The presenter is also held weakly, and if either
 * is gone when the picker closes, the crop screen is not shown. Turning the result into PNG data
 * is a separate static step for the caller.
 */
#include "shell/CircularPictureChooser.h"

#include "core/ImageResize.h"
#include "platform/runtime/device.h"
#include "platform/ui/crop_view_controller.h"
#include "platform/ui/image_picker_controller.h"

namespace tandivo {
namespace {

std::optional<platform::Bytes> pngOf(const std::optional<platform::media::Image>& image) {
    // A missing image and a failed encoding both end as nullopt, so a failed resize can be passed
    // straight in.
    if (!image) return std::nullopt;
    auto png = image->encodePng();
    if (!png.ok()) return std::nullopt;
    return std::move(*png.value);
}

}  // namespace

// Shared ownership is required, because weak_from_this yields an empty reference for an object no
// shared_ptr holds.
std::shared_ptr<CircularPictureChooser> CircularPictureChooser::make(Cropped cropped) {
    return std::shared_ptr<CircularPictureChooser>(new CircularPictureChooser(std::move(cropped)));
}

void CircularPictureChooser::start(platform::ui::ViewController& presenter) {
    platform::assertMainQueue("CircularPictureChooser::start");
    presenter_ = presenter.weak_from_this();
    // The picker is made once and reused by later starts, while the presenter is replaced each
    // time.
    if (!picker_) {
        picker_ = platform::ui::ViewController::create<platform::ui::ImagePickerController>();
        picker_->setDelegate(weak_from_this());
    }
    picker_->setSourceType(platform::ui::ImagePickerController::SourceType::PhotoLibrary);
    presenter.present(picker_, true);
}

void CircularPictureChooser::didFinishPicking(platform::ui::ImagePickerController& picker,
                                              const platform::ui::PickedMedia& picked) {
    // Copied out because the completion below may run after picked, a reference, has ceased to be
    // valid.
    const std::optional<platform::media::Image> original = picked.originalImage;
    // The crop screen waits for the dismissal to complete, since the same presenter cannot show it
    // while it is still presenting the picker. A pick without an original image ends here.
    picker.dismiss(true, [weak = weak_from_this(), original] {
        auto self = weak.lock();
        auto presenter = self ? self->presenter_.lock() : nullptr;
        if (!presenter || !original) return;
        auto crop = platform::ui::ViewController::create<platform::ui::CropViewController>(
            *original, platform::ui::CropViewController::CroppingStyle::Circular);
        crop->setSquareAspectRatio(true);
        crop->setAspectRatioLocked(true);
        crop->setResetAspectRatioEnabled(false);
        crop->setAspectRatioPickerHidden(true);
        crop->setDelegate(weak);
        presenter->present(crop, true);
    });
}

void CircularPictureChooser::didCancel(platform::ui::ImagePickerController& picker) { picker.dismiss(false); }

void CircularPictureChooser::didCropToImage(platform::ui::CropViewController& crop, const platform::media::Image& image,
                                            platform::media::PixelRect, int) {
    // The callback gets the image before the crop screen starts to close; cancelling closes it
    // without calling back.
    if (cropped_) cropped_(image);
    crop.dismiss(true);
}

void CircularPictureChooser::didFinishCancelled(platform::ui::CropViewController& crop, bool) { crop.dismiss(true); }

std::optional<CircularPictureChooser::Pngs> CircularPictureChooser::pngsOf(const platform::media::Image& image) {
    using platform::media::Interpolation;
    const auto picture = ImageResize::resizedImage(image, kPictureSide, kPictureSide, Interpolation::High);
    // The thumbnail is scaled from the resized picture, not from the full image, so a failed first
    // resize leaves both empty.
    const auto thumbnail =
        picture ? ImageResize::resizedImage(*picture, kThumbnailSide, kThumbnailSide, Interpolation::High) : std::nullopt;
    auto picturePng = pngOf(picture);
    auto thumbnailPng = pngOf(thumbnail);
    // Both or neither: a caller never receives a picture without its thumbnail.
    if (!picturePng || !thumbnailPng) return std::nullopt;
    return Pngs{std::move(*picturePng), std::move(*thumbnailPng)};
}

}  // namespace tandivo
