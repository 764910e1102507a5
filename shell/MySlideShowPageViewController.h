#pragma once
// One page of a slide show: its picture centred and zoomable, and a tap on the picture opening it in the
// full-screen image viewer over the slide show. Once on screen it tells its slide show (held weakly) to
// count it. Made by MySlideShowViewController::getPageAtIndex and kept by the page container while it
// shows; main queue only.
#include <cstdint>
#include <memory>

#include "platform/media/image.h"
#include "platform/ui/scroll_view_delegate.h"
#include "platform/ui/view_controller.h"
#include "shell/ZoomablePicture.h"

namespace platform::ui {
class Button;
}

namespace tandivo {

class MySlideShowViewController;

class MySlideShowPageViewController : public platform::ui::ViewController, public platform::ui::ScrollViewDelegate {
public:
    MySlideShowPageViewController(platform::media::Image image, std::weak_ptr<MySlideShowViewController> slideShow);

    const platform::media::Image& image() const { return image_; }
    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return picture_.scrollView(); }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return picture_.imageView(); }

    // Closes the page when it was presented on its own (animated); otherwise nothing.
    void backButtonPressed();
    // The picture as a JPEG of quality 0.8 in the full-screen image viewer, presented over the slide show.
    void buttonClicked();

    std::shared_ptr<platform::ui::View> viewForZooming(platform::ui::ScrollView&) override;
    void didZoom(platform::ui::ScrollView&) override;

    // The picture's position among the slides, from 0, and the last position.
    int64_t index = 0;
    int64_t totalPages = 0;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

private:
    platform::media::Image image_;
    std::weak_ptr<MySlideShowViewController> myPageViewController_;
    ZoomablePicture picture_;
    // Over the picture, following it as it zooms.
    std::shared_ptr<platform::ui::Button> button_;
};

}  // namespace tandivo
