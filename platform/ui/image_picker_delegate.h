#pragma once
// What the image picker tells its delegate. The delegate normally dismisses the picker; by default a
// cancel dismisses it. Held weakly; main queue.
#include "platform/ui/picked_media.h"

namespace platform::ui {

class ImagePickerController;

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void didFinishPicking(ImagePickerController&, const PickedMedia&) {}
    virtual void didCancel(ImagePickerController& picker);
};

}  // namespace platform::ui
