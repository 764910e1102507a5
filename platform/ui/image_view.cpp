/*
 * Draws one picture clipped to the view. A plain picture is placed by fittedRect according to the
 * content mode; one with cap insets bypasses that and is stretched over the whole frame size.
 */
#include "platform/ui/image_view.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/canvas.h"

namespace platform::ui {

ImageView::ImageView() { setUserInteractionEnabled(false); }

ImageView::ImageView(std::optional<media::Image> image) : image_(std::move(image)) { setUserInteractionEnabled(false); }

void ImageView::setImage(std::optional<media::Image> image) {
    assertMainQueue("ImageView::setImage");
    image_ = std::move(image);
    // Caps left from an earlier stretchable picture would make draw slice this plain one.
    capInsets_.reset();
}

void ImageView::setImage(StretchableImage image) {
    assertMainQueue("ImageView::setImage");
    image_ = image.image();
    capInsets_ = image.capInsets();
}

Rect fittedRect(Size content, Size box, ContentMode mode) {
    if (content.width <= 0 || content.height <= 0 || mode == ContentMode::ScaleToFill) return {{0, 0}, box};
    const double w = content.width;
    const double h = content.height;
    // Center keeps factor 1. For 200 x 100 content in a 100 x 100 box, AspectFit takes 0.5 and
    // gives 100 x 50 at y 25; AspectFill takes 1 and starts at x -50.
    double factor = 1;
    if (mode == ContentMode::AspectFit) factor = std::min(box.width / w, box.height / h);
    if (mode == ContentMode::AspectFill) factor = std::max(box.width / w, box.height / h);
    return {(box.width - w * factor) / 2, (box.height - h * factor) / 2, w * factor, h * factor};
}

Rect ImageView::imageRect() const {
    if (!image_ || image_->empty()) return {{0, 0}, frame().size};
    return fittedRect({image_->pointWidth(), image_->pointHeight()}, frame().size, contentMode_);
}

Size ImageView::sizeThatFits(Size) const {
    if (!image_) return {0, 0};
    return {image_->pointWidth(), image_->pointHeight()};
}

std::string ImageView::dumpDetails() const {
    if (!image_) return " no image";
    return " image " + std::to_string(image_->uprightWidth()) + "x" + std::to_string(image_->uprightHeight());
}

void ImageView::draw(Canvas& canvas) const {
    View::draw(canvas);
    if (!image_ || image_->empty()) return;
    canvas.save();
    // AspectFill and Center can reach past the frame, so the overhang is cut off here.
    canvas.clip({0, 0, frame().width(), frame().height()}, 0);
    if (capInsets_) StretchableImage(*image_, *capInsets_).draw(canvas, {{0, 0}, frame().size});
    else canvas.drawImage(*image_, imageRect(), magnification_);
    canvas.restore();
}

}  // namespace platform::ui
