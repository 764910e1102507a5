#pragma once
// A picture as a plain value: straight (not premultiplied) 8-bit RGBA pixels, rows from the top, with the
// scale (pixels per point) and the orientation in which the stored bitmap is shown. Copies are independent,
// so any thread may work on its own copy; they share one bitmap until one of them is written to, so handing
// a picture along costs no copy of its pixels. Decoding and redrawing answer an error for bad input, never crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform::media {

// How the stored bitmap is turned to be shown upright; the values are the platform's own (EXIF numbers
// them differently, see orientationFromExif). Right is a portrait camera shot: its bitmap is shown turned
// a quarter clockwise, so the bitmap's top-left pixel appears at the top right.
enum class Orientation : int {
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    UpMirrored = 4,
    DownMirrored = 5,
    LeftMirrored = 6,
    RightMirrored = 7,
};

// EXIF orientation 1 to 8 as an Orientation; any other value is Up, as readers show such files.
Orientation orientationFromExif(int exifValue);
// Left, Right and their mirrors are shown with width and height swapped.
bool isTransposed(Orientation orientation);

// How pixels are blended when a picture is redrawn at another size: None takes the nearest pixel, Low
// blends neighbours, Medium and High also average every source pixel under a smaller target pixel (High
// with a sharper filter).
enum class Interpolation { None, Low, Medium, High };

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    bool operator==(const Rgba&) const = default;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// How hard PNG encoding works: Small for files that are kept, sent or stored; Fast (larger files, a
// quarter of the time) for pictures made for a person to look at once, such as screen snapshots.
enum class PngEffort { Small, Fast };

// Decoders and redraws refuse pictures with more pixels than this (50 megapixels).
inline constexpr int64_t kMaxImagePixels = 50'000'000;

class Image {
public:
    // The empty picture: 0 × 0, scale 1, up.
    Image() = default;
    // A bitmap of width × height pixels filled with fill, scale 1, up; a negative side counts as 0. For
    // sizes that come from outside, check them against kMaxImagePixels first (or use redrawn).
    Image(int width, int height, Rgba fill = {});
    // Takes rgba as the bitmap: width × height × 4 bytes, rows from the top; any other length gives the empty picture.
    Image(int width, int height, std::vector<uint8_t> rgba);

    // A PNG or JPEG, told apart by signature. A JPEG's EXIF orientation becomes the orientation; scale 1.
    // Damaged, truncated or unknown data, and pictures over kMaxImagePixels, answer an error.
    static Result<Image> decode(const Bytes& data);
    // PNG or JPEG (quality from 0, smallest, to 1, best) of the picture as shown: the orientation is drawn
    // in, so every reader shows it alike. JPEG has no transparency: transparent parts come out black.
    // The empty picture answers an error.
    Result<Bytes> encodePng(PngEffort effort = PngEffort::Small) const;
    Result<Bytes> encodeJpeg(double quality) const;

    // The stored bitmap, in pixels.
    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    // Direct access to the bitmap: stride() bytes per row, R G B A per pixel. The writing forms first give
    // this picture a bitmap of its own when copies share it; what they return may be written to until the
    // picture is next copied.
    size_t stride() const { return static_cast<size_t>(width_) * 4; }
    uint8_t* data() { return ownPixels(); }
    const uint8_t* data() const { return pixels_ ? pixels_->data() : nullptr; }
    uint8_t* row(int y) { return ownPixels() + static_cast<size_t>(y) * stride(); }
    const uint8_t* row(int y) const { return data() + static_cast<size_t>(y) * stride(); }
    // One pixel of the stored bitmap; x and y must lie inside it.
    Rgba pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba value);

    double scale() const { return scale_; }
    // Pixels per point; values that are not positive are ignored.
    void setScale(double scale);
    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation orientation) { orientation_ = orientation; }

    // The size as shown, in pixels (the bitmap's sides swapped for the turned orientations) and in points.
    int uprightWidth() const { return isTransposed(orientation_) ? height_ : width_; }
    int uprightHeight() const { return isTransposed(orientation_) ? width_ : height_; }
    double pointWidth() const { return uprightWidth() / scale_; }
    double pointHeight() const { return uprightHeight() / scale_; }

    // The picture as shown, orientation drawn in: same scale, up. Pixels are moved, never blended; one
    // already up shares its bitmap.
    Image upright() const;
    // Redrawn upright at exactly width × height pixels (the aspect is not kept), scale 1. A side below 1
    // or more than kMaxImagePixels pixels answers an error; so does the empty picture.
    Result<Image> redrawn(int width, int height, Interpolation quality) const;
    // The part of the stored bitmap inside rect (clipped to the bitmap), scale 1, up: the orientation is not
    // applied. A rect that leaves nothing answers an error.
    Result<Image> cropped(const PixelRect& rect) const;
    // Itself when neither side as shown, in points, exceeds maxSide. Otherwise redrawn upright at high
    // quality so that the longer side (the height for a square) is maxSide pixels and the other keeps the
    // ratio, rounded up; scale 1. maxSide below 1 answers an error.
    Result<Image> scaledToMaxSide(int maxSide) const;
    // Upright, same scale, with the corners outside a rounded rectangle made transparent (antialiased).
    // The radius is in points and is capped at half the shorter side.
    Image withRoundedCorners(double radius) const;
    // Upright, same scale, clipped to the ellipse inscribed in it: a circle when the picture is square.
    Image circular() const;

    // Same size, scale, orientation and pixels.
    bool operator==(const Image& other) const;

private:
    // The bitmap, made this picture's own first when copies share it.
    uint8_t* ownPixels();
    // Upright with everything outside the rounded rectangle of radii rx × ry (pixels) made transparent.
    Image maskedToRoundedRect(double rx, double ry) const;

    int width_ = 0;
    int height_ = 0;
    double scale_ = 1.0;
    Orientation orientation_ = Orientation::Up;
    // Shared by copies until one of them writes; null for the empty picture.
    std::shared_ptr<std::vector<uint8_t>> pixels_;
};

}  // namespace platform::media
