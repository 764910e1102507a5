#include "shell/ZoomablePicture.h"

#include "platform/ui/image_view.h"
#include "platform/ui/scroll_view.h"

namespace tandivo {

using namespace platform::ui;

ZoomablePicture::ZoomablePicture()
    : scrollView_(std::make_shared<ScrollView>()), imageView_(std::make_shared<ImageView>()) {
    scrollView_->setIdentifier("scrollView");
    scrollView_->setMinimumZoomScale(1);
    scrollView_->setMaximumZoomScale(kMaximumZoomScale);
    imageView_->setIdentifier("imageView");
    imageView_->setContentMode(ContentMode::AspectFit);
    scrollView_->addSubview(imageView_);
}

void ZoomablePicture::layout(Rect frame) {
    scrollView_->setFrame(frame);
    // At scale 1 the picture spans the width (or the height, for a tall one); zooming scales from there.
    if (scrollView_->zoomScale() == 1) {
        const auto& image = imageView_->image();
        const Size picture = image ? Size{image->pointWidth(), image->pointHeight()} : Size{};
        const Rect fitted = fittedRect(picture, frame.size, ContentMode::AspectFit);
        const double height = image ? fitted.height() : 0;
        imageView_->setFrame({0, 0, frame.width(), height});
        scrollView_->setContentSize({frame.width(), height});
    }
    const double top = scrollView_->frame().height() / 2 - imageView_->frame().height() / 2;
    scrollView_->setContentInset({top, 0, top + 1, 0});
    // Unzoomed and untouched, the content rests at the top of its inset, where the picture shows centred.
    if (scrollView_->zoomScale() == 1 && !scrollView_->tracking()) scrollView_->setContentOffset({0, -top});
}

}  // namespace tandivo
