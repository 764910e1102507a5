/*
 * Crops bitmaps and resizes them with their orientation applied to the pixels. A resize redraws
 * the stored pixels unturned at the final scale, then walks the target and fetches each pixel
 * through the inverse of an affine transform, which does the turning and mirroring. The
 * transform's offsets depend on the target size, so both must come from the same rounded width and
 * height.
 */
#include "core/ImageResize.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using platform::media::Image;
using platform::media::Orientation;

// Not-a-number and sizes below one pixel draw nothing; the comparison also refuses NaN.
bool drawableImageResizeSize(double width, double height) {
    if (!(width >= 1) || !(height >= 1)) return false;
    // Multiplied as doubles, so huge sides can't overflow an int, and an infinite side fails the
    // limit.
    return width * height <= static_cast<double>(platform::media::kMaxImagePixels);
}

// The stored bitmap as it is, redrawn at width × height.
std::optional<Image> storedBitmapRedrawn(const Image& image, int width, int height,
                                         platform::media::Interpolation quality) {
    Image stored = image;
    // Set on a copy, leaving the caller's image alone; the turn is left to the transform, which
    // would otherwise be applied on top of the orientation.
    stored.setOrientation(Orientation::Up);
    auto redrawn = stored.redrawn(width, height, quality);
    if (!redrawn.ok()) {
        platform::systemLog("ImageResize: no redraw: " + redrawn.error->text());
        return std::nullopt;
    }
    return std::move(*redrawn.value);
}

}  // namespace

// Each step maps a point first, then the transform so far: t' = t · step.
ImageTransform ImageTransform::translated(double dx, double dy) const {
    ImageTransform t = *this;
    // The offset passes through the linear part: after scaled(-1, 1), translated(10, 0) lowers tx
    // by 10.
    t.tx = a * dx + c * dy + tx;
    t.ty = b * dx + d * dy + ty;
    return t;
}

ImageTransform ImageTransform::rotated(double radians) const {
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    ImageTransform t = *this;
    // Reads the members, not the copy, so each result uses the values from before the turn; tx and
    // ty stay, as a rotation keeps the origin fixed.
    t.a = a * cosine + c * sine;
    t.b = b * cosine + d * sine;
    t.c = c * cosine - a * sine;
    t.d = d * cosine - b * sine;
    return t;
}

ImageTransform ImageTransform::scaled(double sx, double sy) const {
    ImageTransform t = *this;
    t.a = a * sx;
    t.b = b * sx;
    t.c = c * sy;
    t.d = d * sy;
    return t;
}

std::optional<Image> ImageResize::croppedImage(const Image& image, const platform::media::PixelRect& rect) {
    auto cropped = image.cropped(rect);
    // A failed crop gives nullopt without a log line, unlike a failed redraw.
    if (!cropped.ok()) return std::nullopt;
    return std::move(*cropped.value);
}

std::optional<Image> ImageResize::resizedImage(const Image& image, double width, double height,
                                               platform::media::Interpolation quality) {
    if (!drawableImageResizeSize(width, height)) return std::nullopt;
    // Rounded up before the transform is built, so its offsets match the whole-pixel target: 99.2
    // × 50 becomes 100 × 50.
    const double w = std::ceil(width);
    const double h = std::ceil(height);
    return resizedImage(image, w, h, getTransformForOrientation(image, w, h),
                        platform::media::isTransposed(image.orientation()), quality);
}

ImageTransform ImageResize::getTransformForOrientation(const Image& image, double width, double height) {
    constexpr double kPi = std::numbers::pi;
    ImageTransform transform;
    // Turning about the origin moves the picture out of the target, and the translation brings it
    // back. For Left at 100 × 50, the drawn point (u, v) lands on (100 - v, u).
    switch (image.orientation()) {
        case Orientation::Down:
        case Orientation::DownMirrored: transform = transform.translated(width, height).rotated(kPi); break;
        case Orientation::Left:
        case Orientation::LeftMirrored: transform = transform.translated(width, 0).rotated(kPi / 2); break;
        case Orientation::Right:
        case Orientation::RightMirrored: transform = transform.translated(0, height).rotated(-kPi / 2); break;
        case Orientation::Up:
        case Orientation::UpMirrored: break;
    }
    // The mirror acts on the point before the turn, along the drawn picture's own width; for the
    // transposed cases that is the target's height.
    switch (image.orientation()) {
        case Orientation::UpMirrored:
        case Orientation::DownMirrored: transform = transform.translated(width, 0).scaled(-1, 1); break;
        case Orientation::LeftMirrored:
        case Orientation::RightMirrored: transform = transform.translated(height, 0).scaled(-1, 1); break;
        default: break;
    }
    return transform;
}

std::optional<Image> ImageResize::resizedImage(const Image& image, double width, double height,
                                               const ImageTransform& transform, bool drawTransposed,
                                               platform::media::Interpolation quality) {
    if (image.empty() || !drawableImageResizeSize(width, height)) return std::nullopt;
    const int targetWidth = static_cast<int>(std::ceil(width));
    const int targetHeight = static_cast<int>(std::ceil(height));
    // A quarter turn swaps the sides, so a 100 × 50 target needs a 50 × 100 drawing to fill it.
    const int drawnWidth = drawTransposed ? targetHeight : targetWidth;
    const int drawnHeight = drawTransposed ? targetWidth : targetHeight;
    const auto drawn = storedBitmapRedrawn(image, drawnWidth, drawnHeight, quality);
    if (!drawn) return std::nullopt;
    Image result(targetWidth, targetHeight);
    const double determinant = transform.a * transform.d - transform.b * transform.c;
    // Such a transform has no usable inverse; the caller gets the image with no pixel set, not
    // nullopt.
    if (determinant == 0 || !std::isfinite(determinant)) return result;
    // Each target pixel takes the drawn pixel its centre comes from. The plane's y points up, the
    // bitmaps' rows run down: the drawn picture's top row lies at y = drawnHeight.
    for (int row = 0; row < targetHeight; ++row) {
        for (int column = 0; column < targetWidth; ++column) {
            // Sampling at centres keeps the tiny error of cos(π/2) from tipping floor into a
            // neighbouring pixel.
            const double x = column + 0.5 - transform.tx;
            const double y = targetHeight - (row + 0.5) - transform.ty;
            const double u = (transform.d * x - transform.c * y) / determinant;
            const double v = (transform.a * y - transform.b * x) / determinant;
            // For Left at 100 × 50, target pixel (0, 0) gives u = 49.5 and v = 99.5, so column 49
            // of row 0.
            const double sourceRow = std::floor(drawnHeight - v);
            const double sourceColumn = std::floor(u);
            // Checked while still doubles, since casting one beyond int's range is undefined;
            // target pixels with no source are left as constructed.
            if (sourceColumn < 0 || sourceColumn >= drawnWidth || sourceRow < 0 || sourceRow >= drawnHeight) continue;
            result.setPixel(column, row, drawn->pixel(static_cast<int>(sourceColumn), static_cast<int>(sourceRow)));
        }
    }
    return result;
}

}  // namespace tandivo
