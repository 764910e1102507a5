#include "core/ImageResize.h"

#include <cmath>

#include "platform/foundation/log.h"

namespace tandivo {

std::optional<platform::media::Image> ImageResize::croppedImage(const platform::media::Image& image,
                                                                const platform::media::PixelRect& rect) {
    auto cropped = image.cropped(rect);
    if (!cropped.ok()) return std::nullopt;
    return std::move(*cropped.value);
}

std::optional<platform::media::Image> ImageResize::resizedImage(const platform::media::Image& image, double width,
                                                                double height,
                                                                platform::media::Interpolation quality) {
    // Not-a-number and sizes below one pixel draw nothing; the comparison also refuses NaN.
    if (!(width >= 1) || !(height >= 1)) return std::nullopt;
    if (width * height > static_cast<double>(platform::media::kMaxImagePixels)) return std::nullopt;
    auto redrawn = image.redrawn(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)), quality);
    if (!redrawn.ok()) {
        platform::systemLog("ImageResize: no redraw: " + redrawn.error->text());
        return std::nullopt;
    }
    return std::move(*redrawn.value);
}

}  // namespace tandivo
