#pragma once
// The zoomable picture viewer that MyTD_Image presents inside a navigation stack of its own: the picture
// centred in a scroll view, a "strlocBack" button that closes it, the bars hidden and shown again by taps.
// A picture that could not be decoded shows a placeholder saying so. The application lets it turn to
// landscape. Owned by its stack; main queue only.
#include <memory>
#include <optional>

#include "platform/media/image.h"
#include "platform/ui/scroll_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/RotatingViewer.h"
#include "shell/ZoomablePicture.h"

namespace platform::ui {
class ImageView;
class Label;
class ScrollView;
}  // namespace platform::ui

namespace tandivo {

class MyImageViewController : public platform::ui::ViewController,
                              public platform::ui::ScrollViewDelegate,
                              public RotatingViewer {
public:
    // No picture: the placeholder.
    explicit MyImageViewController(std::optional<platform::media::Image> image);

    const std::optional<platform::media::Image>& image() const { return image_; }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return picture_.scrollView(); }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return picture_.imageView(); }
    // The placeholder's label; null while there is a picture.
    std::shared_ptr<platform::ui::Label> placeholder() const { return placeholder_; }

    // Dismisses the viewer's stack, animated.
    void backButtonPressed();

    std::shared_ptr<platform::ui::View> viewForZooming(platform::ui::ScrollView&) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::optional<platform::media::Image> image_;
    ZoomablePicture picture_;
    std::shared_ptr<platform::ui::Label> placeholder_;
};

}  // namespace tandivo
