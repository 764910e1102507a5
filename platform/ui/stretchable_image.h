#pragma once
// A picture that stretches to any size by nine slices: the corners keep their size, the edges stretch
// along their length and the middle both ways (a bubble, a rounded background). The cap insets are in
// points of the picture and are cut to fit it; a place smaller than the caps shrinks them in proportion.
// Plain value, any queue.
#include "platform/media/image.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

class Canvas;

class StretchableImage {
public:
    StretchableImage(media::Image image, EdgeInsets capInsets);
    // Caps of leftCap and topCap points; the right and bottom caps take the rest but one point, which
    // stretches (0: the picture stretches whole along that side).
    static StretchableImage withCaps(media::Image image, int leftCap, int topCap);

    const media::Image& image() const { return image_; }
    EdgeInsets capInsets() const { return capInsets_; }

    void draw(Canvas& canvas, Rect rect) const;
    // Drawn alone at size points, scale pixels per point.
    media::Image rendered(Size size, double scale) const;

    bool operator==(const StretchableImage&) const = default;

private:
    media::Image image_;
    EdgeInsets capInsets_;
};

}  // namespace platform::ui
