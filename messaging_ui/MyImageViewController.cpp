/*
 * Shows one picture in a scroll view that can zoom it, or a label when there is no picture.
 * loadView builds the view tree, viewDidLoad then wires the delegate, the back item and the bars
 * and sets the picture, and viewWillLayoutSubviews places it all for the current bounds.
 */
#include "messaging_ui/MyImageViewController.h"

#include "messaging_ui/ViewerBackItem.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/label.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"

namespace tandivo {

using namespace platform::ui;

MyImageViewController::MyImageViewController(std::optional<platform::media::Image> image) : image_(std::move(image)) {
    setTitle("");
}

void MyImageViewController::backButtonPressed() {
    platform::assertMainQueue("MyImageViewController::backButtonPressed");
    dismiss(true);
}

std::shared_ptr<View> MyImageViewController::viewForZooming(ScrollView&) { return picture_.imageView(); }

void MyImageViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::black());
    view->addSubview(picture_.scrollView());
    if (!image_) {
        placeholder_ = std::make_shared<Label>(platform::localizedString("strlocMediaPictureNotShown"));
        placeholder_->setIdentifier("imagePlaceholder");
        placeholder_->setTextColor(Color::white());
        placeholder_->setAlignment(TextAlignment::Center);
        placeholder_->setNumberOfLines(0);
        view->addSubview(placeholder_);
    }
    setView(std::move(view));
}

void MyImageViewController::viewDidLoad() {
    // The scroll view and the back item belong to this screen, so a handler holding it strongly
    // would keep it alive in a cycle.
    std::weak_ptr<MyImageViewController> weak = std::static_pointer_cast<MyImageViewController>(shared_from_this());
    picture_.scrollView()->setScrollDelegate(weak);
    navigationItem().setLeftItem(viewerBackItem([weak] {
        if (auto self = weak.lock()) self->backButtonPressed();
    }));
    if (auto stack = navigationController()) stack->setHidesBarsOnTap(true);
    picture_.imageView()->setImage(image_);
}

void MyImageViewController::viewWillLayoutSubviews() {
    const Rect bounds = view()->bounds();
    picture_.layout(bounds);
    // Keeps 16 points at each side and centres 80 points of height: bounds of 320 by 800 give x
    // 16, y 360 and width 288. Working from the bounds keeps it centred after a turn to landscape.
    if (placeholder_) placeholder_->setFrame({16, bounds.height() / 2 - 40, bounds.width() - 32, 80});
}

}  // namespace tandivo
