#include "messaging_ui/MyImageViewController.h"

#include "messaging_ui/ViewerBackItem.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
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

std::shared_ptr<View> MyImageViewController::viewForZooming(ScrollView&) { return imageView_; }

void MyImageViewController::loadView() {
    auto view = std::make_shared<View>(Application::current().screen().bounds());
    view->setBackgroundColor(Color::black());
    scrollView_ = std::make_shared<ScrollView>();
    scrollView_->setIdentifier("scrollView");
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(kMaximumZoomScale);
    imageView_ = std::make_shared<ImageView>();
    imageView_->setIdentifier("imageView");
    imageView_->setContentMode(ContentMode::AspectFit);
    scrollView_->addSubview(imageView_);
    view->addSubview(scrollView_);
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
    std::weak_ptr<MyImageViewController> weak = std::static_pointer_cast<MyImageViewController>(shared_from_this());
    scrollView_->setScrollDelegate(weak);
    navigationItem().setLeftItem(viewerBackItem([weak] {
        if (auto self = weak.lock()) self->backButtonPressed();
    }));
    if (auto stack = navigationController()) stack->setHidesBarsOnTap(true);
    imageView_->setImage(image_);
}

void MyImageViewController::viewWillLayoutSubviews() {
    const Rect bounds = view()->bounds();
    scrollView_->setFrame(bounds);
    if (placeholder_) placeholder_->setFrame({16, bounds.height() / 2 - 40, bounds.width() - 32, 80});
    // At scale 1 the picture spans the width (or the height, for a tall one); zooming scales from there.
    if (scrollView_->zoomScale() == 1) {
        const Size picture = image_ ? Size{image_->pointWidth(), image_->pointHeight()} : Size{};
        const Rect fitted = fittedRect(picture, bounds.size, ContentMode::AspectFit);
        const double height = image_ ? fitted.height() : 0;
        imageView_->setFrame({0, 0, bounds.width(), height});
        scrollView_->setContentSize({bounds.width(), height});
    }
    // Centred vertically; the bottom is one point larger so the content can always be scrolled a little.
    const double top = scrollView_->frame().height() / 2 - imageView_->frame().height() / 2;
    scrollView_->setContentInset({top, 0, top + 1, 0});
    // Unzoomed and untouched, the content rests at the top of its inset, where the picture shows centred.
    if (scrollView_->zoomScale() == 1 && !scrollView_->tracking()) scrollView_->setContentOffset({0, -top});
}

}  // namespace tandivo
