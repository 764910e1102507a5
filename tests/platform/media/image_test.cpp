/*
 * Checks how an Image turns stored pixels, an orientation flag and a scale into new pictures. The
 * tests build small bitmaps with setPixel() or patternedImage(), set the flags, run an operation
 * and read pixels back at places where a wrong turn, filter or mask would show. Redrawing bakes
 * the orientation in and answers at scale 1, cropping ignores the orientation, and the circular
 * mask bakes it in but keeps the scale. Refusals are compared by code through errorCode(). The
 * closing tests cover copies that share a bitmap and what equality takes into account.
 */
#include "platform/media/image.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/media/media_error.h"
#include "tests/platform/media/test_pictures.h"
#include "tests/support/error_code.h"

using platform::media::Image;
using platform::media::Interpolation;
using platform::media::MediaErrorCode;
using platform::media::Orientation;
using platform::media::PixelRect;
using platform::media::Rgba;
using tandivo::test::code;
using tandivo::test::patternedImage;

namespace {

constexpr Rgba kGrey{128, 128, 128, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

struct Point {
    int x;
    int y;
};

// A missing error becomes 0, so a call that wrongly succeeds is reported as a mismatch instead of
// dereferencing an empty optional.
int64_t errorCode(const platform::OptionalError& error) { return error ? error->code : 0; }

}  // namespace

TEST(Image, UprightRedrawPutsTheBitmapsCornersWhereEachOrientationShowsThem) {
    // A 3 × 2 bitmap, red at its top-left and blue at its top-right: two markers tell turns from mirrors.
    Image source(3, 2, kGrey);
    source.setPixel(0, 0, kRed);
    source.setPixel(2, 0, kBlue);
    struct Case {
        Orientation orientation;
        int exif;
        int width;
        int height;
        Point red;
        Point blue;
    };
    // Sizes and marker positions are those of the upright picture. Right sends bitmap pixel (x, y)
    // to (1 - y, x): red (0, 0) lands at (1, 0) and blue (2, 0) at (1, 2), and 3 × 2 becomes 2 ×
    // 3.
    const Case cases[] = {
        {Orientation::Up, 1, 3, 2, {0, 0}, {2, 0}},
        {Orientation::UpMirrored, 2, 3, 2, {2, 0}, {0, 0}},
        {Orientation::Down, 3, 3, 2, {2, 1}, {0, 1}},
        {Orientation::DownMirrored, 4, 3, 2, {0, 1}, {2, 1}},
        {Orientation::LeftMirrored, 5, 2, 3, {0, 0}, {0, 2}},
        {Orientation::Right, 6, 2, 3, {1, 0}, {1, 2}},      // turned a quarter clockwise
        {Orientation::RightMirrored, 7, 2, 3, {1, 2}, {1, 0}},
        {Orientation::Left, 8, 2, 3, {0, 2}, {0, 0}},       // turned a quarter anticlockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        EXPECT_EQ(platform::media::orientationFromExif(c.exif), c.orientation);
        Image oriented = source;
        oriented.setOrientation(c.orientation);
        // Scale changes the point size and not the pixel count: 3 pixels read as 1.5 points, while
        // the redraw below is still asked for in whole pixels.
        oriented.setScale(2);
        EXPECT_EQ(oriented.pointWidth(), c.width / 2.0);
        EXPECT_EQ(oriented.pointHeight(), c.height / 2.0);

        // The target has exactly the upright size, so each bitmap pixel maps to one output pixel
        // and even High must not blend neighbours; that is what allows exact colours below.
        const auto redrawn = oriented.redrawn(oriented.uprightWidth(), oriented.uprightHeight(), Interpolation::High);
        ASSERT_TRUE(redrawn.ok()) << redrawn.error->description;
        const Image& upright = *redrawn.value;
        ASSERT_EQ(upright.width(), c.width);
        ASSERT_EQ(upright.height(), c.height);
        EXPECT_EQ(upright.orientation(), Orientation::Up);
        EXPECT_EQ(upright.scale(), 1.0);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                const Rgba expected = (x == c.red.x && y == c.red.y)     ? kRed
                                      : (x == c.blue.x && y == c.blue.y) ? kBlue
                                                                         : kGrey;
                EXPECT_EQ(upright.pixel(x, y), expected) << "at " << x << "," << y;
            }
        }
        EXPECT_EQ(oriented.upright().pixel(c.red.x, c.red.y), kRed);
    }
    // EXIF values run from 1 to 8; a value just outside either end falls back to Up.
    EXPECT_EQ(platform::media::orientationFromExif(0), Orientation::Up);
    EXPECT_EQ(platform::media::orientationFromExif(9), Orientation::Up);
}

TEST(Image, PortraitCameraShotRedrawnSquareIsUprightAndSqueezed) {
    // A bitmap 40 × 30 shown turned right (a portrait shot): its left half is the top of the picture.
    Image shot(40, 30, kBlue);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) shot.setPixel(x, y, kRed);
    }
    shot.setOrientation(Orientation::Right);
    const auto square = shot.redrawn(20, 20, Interpolation::High);
    ASSERT_TRUE(square.ok());
    EXPECT_EQ(square.value->width(), 20);
    EXPECT_EQ(square.value->height(), 20);
    // The 30 × 40 shown picture is squeezed to 20 × 20, so its red top 20 rows become rows 0 to 9.
    // Rows 2 and 17 lie well away from that border, where filtering may mix the colours.
    EXPECT_EQ(square.value->pixel(10, 2), kRed);
    EXPECT_EQ(square.value->pixel(2, 17), kBlue);
}

TEST(Image, ScaledToMaxSideKeepsTheAspect) {
    struct Case {
        int width;
        int height;
        double scale;
        Orientation orientation;
        int maxSide;
        int expectedWidth;
        int expectedHeight;
    };
    // The longer shown side, in points, becomes maxSide and the other follows in proportion. For 7
    // × 3 and 2, the height is 3 * 2 / 7 = 0.86, so 1. For 200 × 100 at scale 2, the 100 × 50
    // points exceed 80 and give 80 × 40 pixels.
    const Case cases[] = {
        {400, 300, 1, Orientation::Up, 100, 100, 75},
        {300, 400, 1, Orientation::Up, 100, 75, 100},
        {300, 300, 1, Orientation::Up, 100, 100, 100},
        {7, 3, 1, Orientation::Up, 2, 2, 1},            // 0.86 rounds up to a whole pixel
        {1000, 1, 1, Orientation::Up, 10, 10, 1},       // never below one pixel
        {40, 30, 1, Orientation::Right, 20, 15, 20},    // the shown sides count, not the bitmap's
        {200, 100, 2, Orientation::Up, 80, 80, 40},     // measured in points, drawn at scale 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " max " << c.maxSide);
        Image image = patternedImage(c.width, c.height, true);
        image.setScale(c.scale);
        image.setOrientation(c.orientation);
        const auto scaled = image.scaledToMaxSide(c.maxSide);
        ASSERT_TRUE(scaled.ok());
        EXPECT_EQ(scaled.value->width(), c.expectedWidth);
        EXPECT_EQ(scaled.value->height(), c.expectedHeight);
        EXPECT_EQ(scaled.value->scale(), 1.0);
        EXPECT_EQ(scaled.value->orientation(), Orientation::Up);
    }
}

TEST(Image, ScaledToMaxSideLeavesPicturesThatFitUntouched) {
    Image fits = patternedImage(90, 60);
    fits.setOrientation(Orientation::Left);
    // Equality covers orientation and scale too, so a picture that fits must come back with its
    // Left flag still set and not baked in. A failed call would have no value and compare unequal.
    EXPECT_EQ(fits.scaledToMaxSide(100).value, fits);
    Image retina = patternedImage(200, 100);
    retina.setScale(2);  // 100 × 50 points
    // The longer side is exactly 100 points, so the limit is inclusive; measured in pixels, this
    // picture would have been shrunk.
    EXPECT_EQ(retina.scaledToMaxSide(100).value, retina);
    EXPECT_EQ(errorCode(fits.scaledToMaxSide(0).error), code(MediaErrorCode::InvalidArgument));
}

TEST(Image, InterpolationQualityDecidesWhetherShrinkingAverages) {
    // One-pixel black and white checks: averaging gives grey, taking the nearest gives black or white.
    Image checks(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) checks.setPixel(x, y, (x + y) % 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255});
    }
    for (const Interpolation quality : {Interpolation::Medium, Interpolation::High}) {
        // Each output pixel stands for a 4 × 4 block with 8 black and 8 white pixels, whose mean
        // is 127.5. The tolerance of 8 leaves room for filters that weigh pixels unevenly or reach
        // past the block, and the two corners test this at the bitmap's edge.
        const Image small = *checks.redrawn(16, 16, quality).value;
        for (const auto& [x, y] : {std::pair{0, 0}, {7, 9}, {15, 15}}) {
            EXPECT_NEAR(small.pixel(x, y).r, 128, 8) << static_cast<int>(quality) << " at " << x << "," << y;
        }
    }
    const Rgba nearest = checks.redrawn(16, 16, Interpolation::None).value->pixel(5, 5);
    // Either colour will do, since which of the block's pixels counts as nearest is left open; a
    // grey would mean averaging.
    EXPECT_TRUE(nearest.r == 0 || nearest.r == 255);
}

TEST(Image, BlendingIgnoresTheColourOfTransparentPixels) {
    // The transparent pixel's green must not tint the red one it is blended with.
    Image edge(2, 1);
    edge.setPixel(0, 0, {255, 0, 0, 255});
    edge.setPixel(1, 0, {0, 255, 0, 0});
    // Colours have to be weighted by alpha: red counts with 255 and green with 0, so the result
    // stays pure red at half alpha, about 128. A plain average would give red and green of about
    // 127 each. None is left out because it takes one pixel and blends nothing.
    for (const Interpolation quality : {Interpolation::Low, Interpolation::Medium, Interpolation::High}) {
        const Rgba blended = edge.redrawn(1, 1, quality).value->pixel(0, 0);
        EXPECT_EQ(blended.r, 255) << static_cast<int>(quality);
        EXPECT_EQ(blended.g, 0) << static_cast<int>(quality);
        EXPECT_NEAR(blended.a, 128, 1) << static_cast<int>(quality);
    }
}

TEST(Image, RedrawRefusesSizesItCannotMake) {
    const Image image = patternedImage(4, 4);
    // The last pair has two positive sides but asks for 50,010,000 pixels, so it is refused for
    // being too large.
    const std::pair<int, int> refused[] = {{0, 10}, {10, 0}, {-1, 10}, {10000, 5001}};
    for (const auto& [w, h] : refused) {
        EXPECT_EQ(errorCode(image.redrawn(w, h, Interpolation::High).error), code(MediaErrorCode::InvalidArgument))
            << w << "x" << h;
    }
    // Here the requested size is fine and the source is at fault: an empty image has nothing to
    // draw from.
    EXPECT_EQ(errorCode(Image().redrawn(10, 10, Interpolation::High).error), code(MediaErrorCode::InvalidArgument));
    // A redraw at the same size must be lossless, including the varying alpha that
    // patternedImage() gives its pixels.
    EXPECT_EQ(image.redrawn(4, 4, Interpolation::None).value, image);
}

TEST(Image, CropTakesStoredPixelsClippedToTheBitmap) {
    Image image = patternedImage(5, 4);
    image.setOrientation(Orientation::Right);
    image.setScale(3);
    const auto inside = image.cropped({1, 1, 2, 2});
    ASSERT_TRUE(inside.ok());
    EXPECT_EQ(inside.value->width(), 2);
    EXPECT_EQ(inside.value->height(), 2);
    EXPECT_EQ(inside.value->orientation(), Orientation::Up);  // the orientation flag is not applied
    EXPECT_EQ(inside.value->scale(), 1.0);
    EXPECT_EQ(inside.value->pixel(0, 0), image.pixel(1, 1));
    EXPECT_EQ(inside.value->pixel(1, 1), image.pixel(2, 2));

    // Columns 3 to 12 are clipped to 3 and 4, and rows -2 to 1 to 0 and 1, leaving 2 × 2. The
    // crop's origin moves to the clipped corner (3, 0), so its pixel (1, 1) is the bitmap's (4,
    // 1).
    const auto overhanging = image.cropped({3, -2, 10, 4});
    ASSERT_TRUE(overhanging.ok());
    EXPECT_EQ(overhanging.value->width(), 2);
    EXPECT_EQ(overhanging.value->height(), 2);
    EXPECT_EQ(overhanging.value->pixel(1, 1), image.pixel(4, 1));

    // None of these covers a pixel: the first starts just past the last column, 4, the second has
    // no width, and the third ends right before pixel (0, 0).
    for (const PixelRect& outside : {PixelRect{5, 0, 2, 2}, PixelRect{0, 0, 0, 3}, PixelRect{-5, -5, 5, 5}}) {
        EXPECT_EQ(errorCode(image.cropped(outside).error), code(MediaErrorCode::InvalidArgument));
    }
}

TEST(Image, CircularMaskClearsTheCornersAndKeepsTheMiddle) {
    Image square(20, 20, kRed);
    square.setOrientation(Orientation::Right);
    square.setScale(2);
    const Image circle = square.circular();
    EXPECT_EQ(circle.orientation(), Orientation::Up);
    EXPECT_EQ(circle.scale(), 2.0);
    EXPECT_EQ(circle.pixel(0, 0).a, 0);
    EXPECT_EQ(circle.pixel(19, 19).a, 0);
    EXPECT_EQ(circle.pixel(10, 10), kRed);
    // The circle has radius 10 around (10, 10). This pixel's centre is about 8.5 from there, so it
    // is fully covered, while the corner pixels lie wholly outside.
    EXPECT_EQ(circle.pixel(10, 1).a, 255);
    EXPECT_EQ(circle.pixel(1, 10).a, 255);
    // The rim is antialiased: some pixels are partly covered.
    int partial = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) partial += circle.pixel(x, y).a > 0 && circle.pixel(x, y).a < 255;
    }
    EXPECT_GT(partial, 0);

    const Image ellipse = Image(40, 20, kRed).circular();
    EXPECT_EQ(ellipse.pixel(20, 0).a, 255);
    EXPECT_EQ(ellipse.pixel(0, 10).a, 255);
    // Tells an ellipse from a bar with round ends. With radii 20 and 10, the pixel's innermost
    // corner (4, 3) gives 0.64 + 0.49 = 1.13, which is outside; a round end of radius 10 would
    // partly cover it, at a distance of about 9.2.
    EXPECT_EQ(ellipse.pixel(3, 2).a, 0);
}

TEST(Image, RoundedCornersUseARadiusInPointsCappedAtHalfTheShorterSide) {
    Image card(40, 20, kRed);
    card.setScale(2);
    const Image rounded = card.withRoundedCorners(4);  // 8 pixels
    EXPECT_EQ(rounded.pixel(0, 0).a, 0);
    EXPECT_EQ(rounded.pixel(39, 19).a, 0);
    // The curve ends 8 pixels along each edge, so this is the first pixel of the straight top
    // edge, as (0, 8) is of the left one.
    EXPECT_EQ(rounded.pixel(8, 0).a, 255);
    EXPECT_EQ(rounded.pixel(0, 8).a, 255);
    EXPECT_EQ(rounded.pixel(3, 3).a, 255);  // inside the curve of an 8-pixel radius
    EXPECT_EQ(rounded.pixel(20, 10), kRed);

    const Image pill = card.withRoundedCorners(1000);  // capped at 10 pixels: round ends
    EXPECT_EQ(pill.pixel(1, 1).a, 0);
    EXPECT_EQ(pill.pixel(0, 10).a, 255);
    // The round ends take up columns 0 to 9 and 30 to 39, so the middle of the top edge stays
    // straight and opaque.
    EXPECT_EQ(pill.pixel(20, 0).a, 255);
    EXPECT_EQ(card.withRoundedCorners(0), card);
}

// Copies share one bitmap until one of them is written to: every way of writing leaves the other copy as
// it was, whichever of the two writes, and a copy never written to keeps reading what was there.
TEST(Image, CopiesStayIndependentWhicheverOfThemIsWrittenTo) {
    struct Case {
        const char* name;
        std::function<void(Image&)> write;
    };
    // Pixel (1, 1) made red through a pointer to its four bytes.
    const auto paintRed = [](uint8_t* p) {
        p[0] = 255;
        p[1] = 0;
        p[2] = 0;
        p[3] = 255;
    };
    // A pixel is four bytes, so + 4 skips pixel 0 of row 1. The image cannot see writes made
    // through a pointer, so row() and data() on a writable image must separate the shared bitmap
    // before they hand the pointer out.
    const Case writes[] = {
        {"setPixel", [](Image& image) { image.setPixel(1, 1, kRed); }},
        {"row", [&](Image& image) { paintRed(image.row(1) + 4); }},
        {"data", [&](Image& image) { paintRed(image.data() + image.stride() + 4); }},
    };
    for (const Case& c : writes) {
        for (const bool writeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (writeTheCopy ? " on the copy" : " on the original"));
            Image original(3, 2, kGrey);
            Image copy = original;
            c.write(writeTheCopy ? copy : original);
            // Reading through const references keeps the checks from taking a writable path that
            // could itself separate the copies.
            const Image& written = writeTheCopy ? copy : original;
            const Image& kept = writeTheCopy ? original : copy;
            EXPECT_EQ(written.pixel(1, 1), kRed);
            EXPECT_EQ(kept.pixel(1, 1), kGrey);
            // Compares the whole bitmap with one built apart, so a stray write beside (1, 1) would
            // also show.
            EXPECT_EQ(kept, Image(3, 2, kGrey));
            EXPECT_NE(written, kept);
        }
    }
}

// An upright picture's upright form and a picture's copies are equal to it; a turned one's upright form is not.
TEST(Image, EqualityComparesSizeScaleOrientationAndPixels) {
    Image source(2, 3, kGrey);
    source.setPixel(0, 0, kBlue);
    EXPECT_EQ(source.upright(), source);
    Image sameContent(2, 3, kGrey);
    sameContent.setPixel(0, 0, kBlue);
    EXPECT_EQ(sameContent, source) << "equal pixels made apart";
    // A fresh copy has the same pixels as source, so the scale alone must make the two unequal;
    // the same goes for the orientation below.
    Image scaled = source;
    scaled.setScale(2);
    EXPECT_NE(scaled, source);
    Image turned = source;
    turned.setOrientation(Orientation::Right);
    EXPECT_NE(turned, source);
    EXPECT_NE(turned.upright(), source);
    EXPECT_EQ(Image(0, 0), Image());
    // Neither image has a pixel, yet 0 × 2 differs from 0 × 0: the sizes are compared as well as
    // the pixels.
    EXPECT_NE(Image(0, 2), Image());
}
