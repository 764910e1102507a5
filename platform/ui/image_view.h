#pragma once
// Shows one picture (a platform::media::Image, drawn as shown, orientation applied) fitted to its bounds
// by a content mode, or a stretchable picture filling them by its slices. Not interactive by default. Main queue only.
#include <optional>

#include "platform/media/image.h"
#include "platform/ui/canvas.h"
#include "platform/ui/stretchable_image.h"
#include "platform/ui/view.h"

namespace platform::ui {

enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

// Where content of the given size lands in a box of size box by mode, centred (it may reach outside the box
// for AspectFill and Center). An empty content size fills the box.
Rect fittedRect(Size content, Size box, ContentMode mode);

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(std::optional<media::Image> image);

    const std::optional<media::Image>& image() const { return image_; }
    void setImage(std::optional<media::Image> image);
    // Shows the picture stretched by its slices over the whole bounds, whatever the content mode.
    void setImage(StretchableImage image);
    // The caps of a stretchable picture, none for a plain one.
    const std::optional<EdgeInsets>& capInsets() const { return capInsets_; }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    // Nearest by default, so a zoomed photo keeps its pixels; icons shown larger than drawn set Linear.
    Canvas::Magnification magnification() const { return magnification_; }
    void setMagnification(Canvas::Magnification magnification) { magnification_ = magnification; }

    // Where the picture lands in the bounds (may reach outside them for AspectFill and Center).
    Rect imageRect() const;
    Size sizeThatFits(Size size) const override;
    std::string kindName() const override { return "ImageView"; }
    std::string dumpDetails() const override;
    void draw(Canvas& canvas) const override;

private:
    std::optional<media::Image> image_;
    std::optional<EdgeInsets> capInsets_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    Canvas::Magnification magnification_ = Canvas::Magnification::Nearest;
};

}  // namespace platform::ui
