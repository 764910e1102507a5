#pragma once
// What the crop screen tells its delegate: the cropped picture, or that the user cancelled (by default a
// cancel dismisses the crop screen). Held weakly; main queue.
#include "platform/media/image.h"

namespace platform::ui {

class CropViewController;

class CropViewControllerDelegate {
public:
    virtual ~CropViewControllerDelegate() = default;
    // image is the part of the picture, as shown, inside rect (pixels of the picture as shown).
    virtual void didCropToImage(CropViewController&, const media::Image& /*image*/, media::PixelRect /*rect*/, int /*angle*/) {}
    virtual void didFinishCancelled(CropViewController& crop, bool cancelled);
};

}  // namespace platform::ui
