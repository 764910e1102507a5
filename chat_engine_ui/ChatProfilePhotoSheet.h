#pragma once
// The photo sheet of the group screens and the camera and library pickers behind it (made on first use,
// editing allowed, kept as long as their screen): one leading entry of the screen's own, "Photo" only on a
// Device with a camera, "Photo from library" and "Cancel". A picked picture comes back upright and scaled
// to fit the profile photo's side. Owned by its screen, which is the pickers' delegate. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/alert_controller.h"

namespace platform::ui {
class ImagePickerController;
class ImagePickerDelegate;
class View;
class ViewController;
struct PickedMedia;
}  // namespace platform::ui

namespace tandivo::chat {

class ChatProfilePhotoSheet {
public:
    static constexpr float kPhotoSide = 1200;

    // host presents the sheet, anchored to anchor; leading comes first when set.
    void present(platform::ui::ViewController& host, std::weak_ptr<platform::ui::ImagePickerDelegate> delegate,
                 const std::shared_ptr<platform::ui::View>& anchor, std::optional<platform::ui::AlertAction> leading);
    void presentPicker(platform::ui::ViewController& host, std::weak_ptr<platform::ui::ImagePickerDelegate> delegate,
                       bool camera);
    // Dismisses picker and answers its picture upright and scaled, or nothing (logged for who).
    static std::optional<platform::media::Image> scaledPicture(platform::ui::ImagePickerController& picker,
                                                               const platform::ui::PickedMedia& picked,
                                                               const std::string& who);

private:
    std::shared_ptr<platform::ui::ImagePickerController> imagePickerController_;
    std::shared_ptr<platform::ui::ImagePickerController> photoLibraryController_;
};

}  // namespace tandivo::chat
