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
}

Rect ImageView::imageRect() const {
    const Rect box{0, 0, frame().width(), frame().height()};
    if (!image_ || image_->empty() || contentMode_ == ContentMode::ScaleToFill) return box;
    const double w = image_->pointWidth();
    const double h = image_->pointHeight();
    double factor = 1;
    if (contentMode_ == ContentMode::AspectFit) factor = std::min(box.width() / w, box.height() / h);
    if (contentMode_ == ContentMode::AspectFill) factor = std::max(box.width() / w, box.height() / h);
    return {(box.width() - w * factor) / 2, (box.height() - h * factor) / 2, w * factor, h * factor};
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
    canvas.clip({0, 0, frame().width(), frame().height()}, 0);
    canvas.drawImage(*image_, imageRect());
    canvas.restore();
}

}  // namespace platform::ui
