/*
 * Keeps a picture as a shared pixel buffer plus a scale and an orientation, and draws the
 * orientation in when an operation needs upright pixels. Copies share the buffer, and writes
 * through the non-const data() and row() reach it by way of ownPixels(), which detaches it first.
 * Encoding and redrawing start over on the result of upright(), then pass that bitmap to a codec
 * or the resampler. Cropping reads the stored bitmap as it lies, while corner masking edits the
 * alpha of an upright copy.
 */
#include "platform/media/image.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/media/image_resampler.h"
#include "platform/media/jpeg_codec.h"
#include "platform/media/media_error.h"
#include "platform/media/png_codec.h"

namespace platform::media {

namespace {

// Where the upright walk starts in the stored bitmap and how far one step right or down moves there.
struct BitmapWalk {
    // All three count pixels, not bytes, and are signed because some walks run backwards through
    // the bitmap.
    int64_t start;
    int64_t stepX;
    int64_t stepY;
};

// For a stored bitmap 3 wide and 2 high (pixels 0 to 5), Right gives start 3, stepX -3, stepY 1,
// so the upright rows read 3 0, 4 1 and 5 2: stored pixel 0 lands at the top right.
BitmapWalk walkFor(Orientation orientation, int64_t w, int64_t h) {
    const int64_t last = (h - 1) * w;
    switch (orientation) {
        case Orientation::Up: return {0, 1, w};
        case Orientation::UpMirrored: return {w - 1, -1, w};
        case Orientation::Down: return {last + w - 1, -1, -w};
        case Orientation::DownMirrored: return {last, 1, -w};
        case Orientation::LeftMirrored: return {0, w, 1};
        case Orientation::Right: return {last, -w, 1};
        case Orientation::RightMirrored: return {last + w - 1, -w, -1};
        case Orientation::Left: return {w - 1, w, -1};
    }
    // An Orientation cast from a number outside the enumerators walks like Up, which agrees with
    // isTransposed answering false for it.
    return {0, 1, w};
}

int roundUpToPixels(double side) {
    // Sides computed from exact ratios may land a hair above a whole number.
    return std::max(1, static_cast<int>(std::ceil(side - 1e-6)));
}

}  // namespace

Orientation orientationFromExif(int exifValue) {
    // Indexed by EXIF value minus 1, so the order of the entries matters: 6 reads entry 5, Right.
    static constexpr std::array<Orientation, 8> byExif = {
        Orientation::Up,           Orientation::UpMirrored, Orientation::Down,          Orientation::DownMirrored,
        Orientation::LeftMirrored, Orientation::Right,      Orientation::RightMirrored, Orientation::Left,
    };
    return exifValue >= 1 && exifValue <= 8 ? byExif[static_cast<size_t>(exifValue - 1)] : Orientation::Up;
}

bool isTransposed(Orientation orientation) {
    return orientation == Orientation::Left || orientation == Orientation::Right ||
           orientation == Orientation::LeftMirrored || orientation == Orientation::RightMirrored;
}

// The buffer's size comes from stride(), which reads width_, so width_ and height_ must stay
// declared before pixels_ in the class. A zero side gives an empty vector here, not a null
// pointer.
Image::Image(int width, int height, Rgba fill)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(std::make_shared<std::vector<uint8_t>>(stride() * static_cast<size_t>(height_))) {
    std::vector<uint8_t>& pixels = *pixels_;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = fill.r;
        pixels[i + 1] = fill.g;
        pixels[i + 2] = fill.b;
        pixels[i + 3] = fill.a;
    }
}

Image::Image(int width, int height, std::vector<uint8_t> rgba) {
    // The signs are tested before the casts, and the product is taken in size_t because it can
    // exceed an int. Returning early leaves the default members, which are the empty picture.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return;
    width_ = width;
    height_ = height;
    pixels_ = std::make_shared<std::vector<uint8_t>>(std::move(rgba));
}

uint8_t* Image::ownPixels() {
    if (!pixels_) return nullptr;
    // use_count() alone orders nothing between threads, hence the fence in this branch.
    if (pixels_.use_count() == 1) {
        // The last other holder let go: what it did to the bitmap happened before this write.
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        // The other holders keep the old buffer. A pointer taken earlier from the const data()
        // still points into that one, so fetch pointers again after the first write.
        pixels_ = std::make_shared<std::vector<uint8_t>>(*pixels_);
    }
    return pixels_->data();
}

bool Image::operator==(const Image& other) const {
    if (width_ != other.width_ || height_ != other.height_ || scale_ != other.scale_ ||
        orientation_ != other.orientation_) {
        return false;
    }
    // Sizes are equal by now, so testing one side for emptiness covers both and keeps a null
    // buffer away from memcmp. Pictures sharing a buffer need no comparison.
    if (empty() || pixels_ == other.pixels_) return true;
    return std::memcmp(data(), other.data(), stride() * static_cast<size_t>(height_)) == 0;
}

Result<Image> Image::decode(const Bytes& data) {
    if (data.empty()) return Result<Image>::failure(mediaError(MediaErrorCode::InvalidData, "no image data"));
    if (looksLikePng(data)) return decodePng(data);
    if (looksLikeJpeg(data)) return decodeJpeg(data);
    return Result<Image>::failure(mediaError(MediaErrorCode::InvalidData, "neither PNG nor JPEG data"));
}

Result<Bytes> Image::encodePng(PngEffort effort) const {
    // Runs at most one level deep, because upright() returns a picture that is Up. An empty
    // picture with another orientation passes through here too and fails on the next line.
    if (orientation_ != Orientation::Up) return upright().encodePng(effort);
    if (empty()) return Result<Bytes>::failure(mediaError(MediaErrorCode::InvalidArgument, "empty image"));
    return encodePngBitmap(*this, effort);
}

Result<Bytes> Image::encodeJpeg(double quality) const {
    if (orientation_ != Orientation::Up) return upright().encodeJpeg(quality);
    if (empty()) return Result<Bytes>::failure(mediaError(MediaErrorCode::InvalidArgument, "empty image"));
    return encodeJpegBitmap(*this, quality);
}

Rgba Image::pixel(int x, int y) const {
    const uint8_t* p = row(y) + static_cast<size_t>(x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba value) {
    // The non-const row() checks for sharing on each call and may copy the whole bitmap on the
    // first. In a loop over many pixels, take the row pointer once instead.
    uint8_t* p = row(y) + static_cast<size_t>(x) * 4;
    p[0] = value.r;
    p[1] = value.g;
    p[2] = value.b;
    p[3] = value.a;
}

void Image::setScale(double scale) {
    // NaN fails the first test and infinity the second, so scale_ stays a usable divisor for
    // pointWidth() and pointHeight().
    if (scale > 0 && std::isfinite(scale)) scale_ = scale;
}

Image Image::upright() const {
    if (orientation_ == Orientation::Up) return *this;
    Image result(uprightWidth(), uprightHeight());
    result.scale_ = scale_;
    const BitmapWalk walk = walkFor(orientation_, width_, height_);
    for (int y = 0; y < result.height_; ++y) {
        uint8_t* out = result.row(y);
        int64_t source = walk.start + walk.stepY * y;
        // After a row's last pixel, source may step outside the bitmap, but it is recomputed for
        // the next row before it is read again.
        for (int x = 0; x < result.width_; ++x, source += walk.stepX) {
            std::memcpy(out + static_cast<size_t>(x) * 4, data() + source * 4, 4);
        }
    }
    return result;
}

Result<Image> Image::redrawn(int width, int height, Interpolation quality) const {
    if (orientation_ != Orientation::Up) return upright().redrawn(width, height, quality);
    if (empty()) return Result<Image>::failure(mediaError(MediaErrorCode::InvalidArgument, "empty image"));
    // Multiplied in 64 bits, as 70000 x 70000 would overflow an int and could slip under the
    // limit.
    if (width < 1 || height < 1 || static_cast<int64_t>(width) * height > kMaxImagePixels) {
        return Result<Image>::failure(mediaError(MediaErrorCode::InvalidArgument,
                                                 "target size " + std::to_string(width) + "x" + std::to_string(height)));
    }
    return Result<Image>::success(resample(*this, width, height, quality));
}

Result<Image> Image::cropped(const PixelRect& rect) const {
    // 64-bit edges keep x + width from overflowing. On a bitmap 100 wide, x = -5 with width 20
    // gives left 0 and right 15, so 15 columns remain. A negative width ends with right at or
    // below left and fails below.
    const int64_t left = std::max<int64_t>(rect.x, 0);
    const int64_t top = std::max<int64_t>(rect.y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(rect.x) + rect.width, width_);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(rect.y) + rect.height, height_);
    if (right <= left || bottom <= top) {
        return Result<Image>::failure(mediaError(MediaErrorCode::InvalidArgument, "crop rectangle outside the image"));
    }
    Image result(static_cast<int>(right - left), static_cast<int>(bottom - top));
    for (int y = 0; y < result.height_; ++y) {
        std::memcpy(result.row(y), row(static_cast<int>(top) + y) + left * 4, result.stride());
    }
    return Result<Image>::success(std::move(result));
}

Result<Image> Image::scaledToMaxSide(int maxSide) const {
    if (maxSide < 1) {
        return Result<Image>::failure(mediaError(MediaErrorCode::InvalidArgument, "maximum side below 1"));
    }
    const double w = pointWidth();
    const double h = pointHeight();
    // The test is in points but the redraw below is in pixels: 200 x 100 pixels at scale 2 measure
    // 100 x 50 points, so a maxSide of 100 returns them untouched, orientation and scale included.
    if (w <= maxSide && h <= maxSide) return Result<Image>::success(*this);
    // 1000 x 333 points with maxSide 100 give 33.3, rounded up to 34.
    if (w > h) return redrawn(maxSide, roundUpToPixels(h * maxSide / w), Interpolation::High);
    return redrawn(roundUpToPixels(w * maxSide / h), maxSide, Interpolation::High);
}

Image Image::withRoundedCorners(double radius) const {
    // 0.0 comes first so that a NaN radius, like a negative one, yields 0 and leaves the corners
    // alone.
    const double r = std::max(0.0, radius * scale_);
    const double cap = std::min(uprightWidth(), uprightHeight()) / 2.0;
    return maskedToRoundedRect(std::min(r, cap), std::min(r, cap));
}

Image Image::circular() const { return maskedToRoundedRect(uprightWidth() / 2.0, uprightHeight() / 2.0); }

// Callers must keep rx and ry within half the upright width and height: beyond that the clamps in
// inside would get a lower bound above the upper one, which is undefined.
Image Image::maskedToRoundedRect(double rx, double ry) const {
    Image result = upright();
    if (rx <= 0 || ry <= 0) return result;
    const double w = result.width_;
    const double h = result.height_;
    // Each pixel near a corner keeps the share of a 4 × 4 grid of sample points that falls inside.
    constexpr int kGrid = 4;
    // Measures from the nearest point of the inner rectangle that holds the corner centres. Along
    // the straight edges one of the two distances is 0, so those samples count as inside.
    const auto inside = [&](double px, double py) {
        const double dx = (px - std::clamp(px, rx, w - rx)) / rx;
        const double dy = (py - std::clamp(py, ry, h - ry)) / ry;
        return dx * dx + dy * dy <= 1.0;
    };
    const int cornerCols = std::min(result.width_, static_cast<int>(std::ceil(rx)));
    const int cornerRows = std::min(result.height_, static_cast<int>(std::ceil(ry)));
    for (int y = 0; y < result.height_; ++y) {
        // Rows between the corner bands are fully covered, so their alpha stays as it is.
        if (y >= cornerRows && y < result.height_ - cornerRows) continue;
        for (int x = 0; x < result.width_; ++x) {
            // Jumps over the fully covered middle. The second condition matters when the corner
            // columns overlap: at width 5 and rx 2.5 there are 3 of them, and jumping from 3 back
            // to 2 would loop forever.
            if (x == cornerCols && x < result.width_ - cornerCols) x = result.width_ - cornerCols;
            int covered = 0;
            for (int sy = 0; sy < kGrid; ++sy) {
                for (int sx = 0; sx < kGrid; ++sx) {
                    covered += inside(x + (sx + 0.5) / kGrid, y + (sy + 0.5) / kGrid) ? 1 : 0;
                }
            }
            uint8_t& alpha = result.row(y)[static_cast<size_t>(x) * 4 + 3];
            // Adding half the divisor rounds to nearest: alpha 255 with 8 of 16 samples gives 2048
            // / 16 = 128, and with all 16 it stays 255. Colour needs no change because alpha is
            // straight.
            alpha = static_cast<uint8_t>((alpha * covered + kGrid * kGrid / 2) / (kGrid * kGrid));
        }
    }
    return result;
}

}  // namespace platform::media
