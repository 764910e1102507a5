#pragma once
// The picture redraws the screens and the data layer share: a part of the stored bitmap, and the picture
// redrawn upright (its orientation applied, rotated ones drawn transposed) at an exact size, the aspect
// not kept; that redraw's two steps (the transform of the orientation, the drawing under a transform) are
// offered to callers who bring their own transform. No instances, no state; any thread, each on its own
// copy of the picture.
#include <optional>

#include "platform/media/image.h"

namespace tandivo {

// An affine transform of the drawing plane, whose y axis points up as in the platform's bitmap contexts:
// a point (x, y) goes to (a·x + c·y + tx, b·x + d·y + ty).
struct ImageTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // This transform with a step applied to points first (as the platform's translate, rotate and scale do).
    ImageTransform translated(double dx, double dy) const;
    ImageTransform rotated(double radians) const;
    ImageTransform scaled(double sx, double sy) const;
    bool operator==(const ImageTransform&) const = default;
};

class ImageResize {
public:
    ImageResize() = delete;

    // The part of the stored bitmap inside rect (pixels), scale 1, up; the orientation is not applied.
    // None when rect leaves nothing of the bitmap.
    static std::optional<platform::media::Image> croppedImage(const platform::media::Image& image,
                                                              const platform::media::PixelRect& rect);

    // The picture redrawn upright at width × height pixels (each rounded up to a whole pixel), scale 1.
    // None for an empty picture, a side below 1, or a size over the redraw limit.
    static std::optional<platform::media::Image> resizedImage(const platform::media::Image& image, double width,
                                                              double height,
                                                              platform::media::Interpolation quality);

    // What turns the stored bitmap upright in a width × height target: for down, left and right (and their
    // mirrors) a translation and a half or quarter turn, then for the mirrored ones a flip.
    static ImageTransform getTransformForOrientation(const platform::media::Image& image, double width, double height);
    // The stored bitmap (its orientation not applied), drawn under transform into a target of width × height
    // rounded up to whole pixels: into a rectangle of the target's size, or of its sides swapped when
    // drawTransposed, redrawn there at quality. Scale 1, up; what the drawing leaves uncovered is
    // transparent. None for an empty picture, a side below 1, or a size over the redraw limit.
    static std::optional<platform::media::Image> resizedImage(const platform::media::Image& image, double width,
                                                              double height, const ImageTransform& transform,
                                                              bool drawTransposed,
                                                              platform::media::Interpolation quality);
};

}  // namespace tandivo
