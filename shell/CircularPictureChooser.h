#pragma once
// The picture flow of the screens that take a round picture (the profile, a group's picture): the photo
// library, then the picked picture in the circular crop with the square ratio locked; the cropped picture
// goes to the screen's block. Owned by its screen through a shared pointer (the picker and the crop hold it
// weakly as their delegate); the picker is made on first use and kept. Main queue only.
#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "platform/ui/crop_view_controller_delegate.h"
#include "platform/ui/image_picker_delegate.h"

namespace platform::ui {
class ImagePickerController;
class ViewController;
}  // namespace platform::ui

namespace tandivo {

class CircularPictureChooser : public platform::ui::ImagePickerDelegate,
                               public platform::ui::CropViewControllerDelegate,
                               public std::enable_shared_from_this<CircularPictureChooser> {
public:
    static constexpr int kPictureSide = 800;
    static constexpr int kThumbnailSide = 200;
    // The two PNGs a round picture is stored as.
    struct Pngs {
        platform::Bytes picture;
        platform::Bytes thumbnail;
    };
    using Cropped = std::function<void(const platform::media::Image& image)>;

    // cropped should hold its screen weakly.
    static std::shared_ptr<CircularPictureChooser> make(Cropped cropped);

    // Presents the photo library over presenter; the crop is presented over it too once a picture is picked.
    void start(platform::ui::ViewController& presenter);

    // The picture redrawn at 800 × 800 and at 200 × 200 with high quality, each as PNG; none when it cannot
    // be redrawn or encoded.
    static std::optional<Pngs> pngsOf(const platform::media::Image& image);

    void didFinishPicking(platform::ui::ImagePickerController& picker, const platform::ui::PickedMedia& picked) override;
    void didCancel(platform::ui::ImagePickerController& picker) override;
    void didCropToImage(platform::ui::CropViewController& crop, const platform::media::Image& image,
                        platform::media::PixelRect rect, int angle) override;
    void didFinishCancelled(platform::ui::CropViewController& crop, bool cancelled) override;

private:
    explicit CircularPictureChooser(Cropped cropped) : cropped_(std::move(cropped)) {}

    Cropped cropped_;
    std::weak_ptr<platform::ui::ViewController> presenter_;
    std::shared_ptr<platform::ui::ImagePickerController> picker_;
};

}  // namespace tandivo
