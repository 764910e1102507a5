#pragma once
// The picture redraws the screens and the data layer share: a part of the stored bitmap, and the picture
// redrawn upright (its orientation applied, rotated ones drawn transposed) at an exact size, the aspect
// not kept. No instances, no state; any thread, each on its own copy of the picture.
#include <optional>

#include "platform/media/image.h"

namespace tandivo {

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
};

}  // namespace tandivo
