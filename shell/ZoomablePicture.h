#pragma once
// A picture in a scroll view that zooms it, as the picture screens show one: at scale 1 the picture spans
// the width (or the height, for a tall one), and every layout centres it vertically through the content
// insets, the bottom one point larger so the content can always be scrolled a little. The screen that
// shows it owns it, adds its scroll view and names itself the scroll view's delegate (answering the image
// view for zooming). Main queue only.
#include <memory>

#include "platform/ui/geometry.h"

namespace platform::ui {
class ImageView;
class ScrollView;
}  // namespace platform::ui

namespace tandivo {

class ZoomablePicture {
public:
    static constexpr double kMaximumZoomScale = 4;

    // The scroll view ("scrollView") holding the image view ("imageView"), which shows nothing yet.
    ZoomablePicture();
    ZoomablePicture(const ZoomablePicture&) = delete;
    ZoomablePicture& operator=(const ZoomablePicture&) = delete;

    std::shared_ptr<platform::ui::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::ui::ImageView> imageView() const { return imageView_; }

    // Puts the scroll view at frame and centres the picture in it.
    void layout(platform::ui::Rect frame);

private:
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    std::shared_ptr<platform::ui::ImageView> imageView_;
};

}  // namespace tandivo
