/*
 * Shows one slide's picture in a zoomable scroll view with an invisible-role button laid over it
 * to catch taps. Layout and zooming both end by copying the picture's frame to the button, which
 * keeps the tap area on the picture. The page reports its index to the slide show when it appears,
 * so index has to be set before then.
 */
#include "shell/MySlideShowPageViewController.h"

#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"
#include "shell/MySlideShowViewController.h"
#include "shell/PictureInViewer.h"

namespace tandivo {

using namespace platform::ui;

MySlideShowPageViewController::MySlideShowPageViewController(platform::media::Image image,
                                                             std::weak_ptr<MySlideShowViewController> slideShow)
    : image_(std::move(image)), myPageViewController_(std::move(slideShow)) {
    setTitle("");
}

void MySlideShowPageViewController::viewDidLoad() {
    std::weak_ptr<MySlideShowPageViewController> weak =
        std::static_pointer_cast<MySlideShowPageViewController>(shared_from_this());
    view()->addSubview(picture_.scrollView());
    picture_.scrollView()->setScrollDelegate(weak);
    picture_.imageView()->setImage(image_);
    button_ = std::make_shared<Button>(Button::Type::Custom);
    button_->setIdentifier("pictureButton");
    button_->addAction(ControlEvent::TouchUpInside, [weak] {
        if (auto self = weak.lock()) self->buttonClicked();
    });
    picture_.scrollView()->addSubview(button_);
}

void MySlideShowPageViewController::viewDidAppear(bool) {
    // A slide show that is already gone is skipped, since the page does not keep it alive.
    if (auto slideShow = myPageViewController_.lock()) slideShow->updatePageIndex(index);
}

void MySlideShowPageViewController::viewWillLayoutSubviews() {
    picture_.layout(view()->bounds());
    // Has to come after the picture's own layout, which settles the frame copied here.
    button_->setFrame(picture_.imageView()->frame());
}

std::shared_ptr<View> MySlideShowPageViewController::viewForZooming(ScrollView&) { return picture_.imageView(); }

// Zooming scales the image view alone, so the button must be resized by hand: a picture zoomed
// from 300 by 200 to 600 by 400 gives the button 600 by 400 too.
void MySlideShowPageViewController::didZoom(ScrollView&) { button_->setFrame(picture_.imageView()->frame()); }

void MySlideShowPageViewController::backButtonPressed() {
    platform::assertMainQueue("MySlideShowPageViewController::backButtonPressed");
    if (presentingViewController()) dismiss(true);
}

void MySlideShowPageViewController::buttonClicked() {
    // Passes the stored image, so the current zoom has no effect on what the viewer gets.
    showPictureInViewer(image_, *this, name());
}

}  // namespace tandivo
