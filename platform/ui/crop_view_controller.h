#pragma once
// A recording stand-in for the image crop screen: a picture with a guide (circular or rectangular, a
// square aspect ratio or the picture's own), the settings the screen was given, and the user's side
// played by tests (userCrops, userCancels). Main queue only.
#include <memory>
#include <optional>

#include "platform/media/image.h"
#include "platform/ui/crop_view_controller_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class CropViewController : public ViewController {
public:
    enum class CroppingStyle { Default, Circular };

    explicit CropViewController(media::Image image, CroppingStyle style = CroppingStyle::Default);

    const media::Image& image() const { return image_; }
    CroppingStyle croppingStyle() const { return style_; }
    // A square guide (always so for the circular style).
    bool squareAspectRatio() const { return square_ || style_ == CroppingStyle::Circular; }
    void setSquareAspectRatio(bool square) { square_ = square; }
    bool aspectRatioLocked() const { return aspectRatioLocked_; }
    void setAspectRatioLocked(bool locked) { aspectRatioLocked_ = locked; }
    bool resetAspectRatioEnabled() const { return resetAspectRatioEnabled_; }
    void setResetAspectRatioEnabled(bool enabled) { resetAspectRatioEnabled_ = enabled; }
    bool aspectRatioPickerHidden() const { return aspectRatioPickerHidden_; }
    void setAspectRatioPickerHidden(bool hidden) { aspectRatioPickerHidden_ = hidden; }
    void setDelegate(std::weak_ptr<CropViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

    // The guide as the screen first shows it: centred, the largest square for a square ratio, else the
    // whole picture (pixels of the picture as shown).
    media::PixelRect initialGuide() const;

    // The user's side, played by tests: crop inside rect (the initial guide when absent). Answers false,
    // telling nobody, when rect leaves nothing of the picture.
    bool userCrops(std::optional<media::PixelRect> rect = std::nullopt);
    void userCancels();

protected:
    void loadView() override;

private:
    media::Image image_;
    CroppingStyle style_;
    bool square_ = false;
    bool aspectRatioLocked_ = false;
    bool resetAspectRatioEnabled_ = true;
    bool aspectRatioPickerHidden_ = false;
    std::weak_ptr<CropViewControllerDelegate> delegate_;
};

}  // namespace platform::ui
