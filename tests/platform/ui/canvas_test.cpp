// The rasteriser's shapes: edge pixels take the share of the shape that covers them, the pixels inside
// are painted whole (drawn a run at a time), and clips cut both alike.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"

namespace tandivo::test {
namespace {

using platform::media::Rgba;
using namespace platform::ui;

constexpr Rgba kNothing{0, 0, 0, 0};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kHalfRed{255, 0, 0, 128};  // 0.5 × 255 rounds up

// A 10 × 6 canvas at scale 1: each case draws on it and gives row 2 from x 0 to 9 as expected.
TEST(CanvasTest, EdgesTakeTheirShareAndTheInsideIsPaintedWhole) {
    struct Case {
        std::string name;
        std::function<void(Canvas&)> draw;
        std::vector<Rgba> row;
    };
    const Color halfBlack{0, 0, 0, 0.5};
    const Case cases[] = {
        {"a rectangle from 1.5 to 7.5 covers its edge pixels by half",
         [](Canvas& canvas) { canvas.fillRect({1.5, 1, 6, 4}, Color::red()); },
         {kNothing, kHalfRed, kRed, kRed, kRed, kRed, kRed, kHalfRed, kNothing, kNothing}},
        {"a clip ending at 4 cuts the rectangle there",
         [](Canvas& canvas) {
             canvas.clip({0, 0, 4, 6}, 0);
             canvas.fillRect({1.5, 1, 6, 4}, Color::red());
         },
         {kNothing, kHalfRed, kRed, kRed, kNothing, kNothing, kNothing, kNothing, kNothing, kNothing}},
        {"a clip from 3.5 to 9.5 halves the pixels it starts and ends in",
         [](Canvas& canvas) {
             canvas.clip({3.5, 0, 6, 6}, 0);
             canvas.fillRect({0, 0, 10, 6}, Color::red());
         },
         {kNothing, kNothing, kNothing, kHalfRed, kRed, kRed, kRed, kRed, kRed, kHalfRed}},
        {"half black over white: grey inside, lighter at the half-covered edges",
         [&](Canvas& canvas) {
             canvas.fillRect({0, 0, 10, 6}, Color::white());
             canvas.fillRect({1.5, 1, 6, 4}, halfBlack);
         },
         {Rgba{255, 255, 255, 255}, Rgba{191, 191, 191, 255}, Rgba{128, 128, 128, 255}, Rgba{128, 128, 128, 255},
          Rgba{128, 128, 128, 255}, Rgba{128, 128, 128, 255}, Rgba{128, 128, 128, 255}, Rgba{191, 191, 191, 255},
          Rgba{255, 255, 255, 255}, Rgba{255, 255, 255, 255}}},
        {"a border of 2 leaves the inside of the rectangle alone",
         [](Canvas& canvas) { canvas.strokeRect({1, 0, 8, 6}, Color::red(), 2); },
         {kNothing, kRed, kRed, kNothing, kNothing, kNothing, kNothing, kRed, kRed, kNothing}},
        {"a view at half opacity paints half of its colour even inside",
         [](Canvas& canvas) {
             canvas.multiplyAlpha(0.5);
             canvas.fillRect({2, 0, 3, 6}, Color::red());
         },
         {kNothing, kNothing, kHalfRed, kHalfRed, kHalfRed, kNothing, kNothing, kNothing, kNothing, kNothing}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas({10, 6}, 1);
        c.draw(canvas);
        const platform::media::Image image = canvas.image();
        for (int x = 0; x < 10; ++x) EXPECT_EQ(image.pixel(x, 2), c.row[static_cast<size_t>(x)]) << "x " << x;
    }
}

// A picture drawn smaller averages what each pixel covers: a 4-pixel stripe of black and white drawn into
// 2 pixels gives two greys of the half it covers, never a black and a white picked from it; a transparent
// half leaves its colour and halves the cover.
TEST(CanvasTest, APictureDrawnSmallerAveragesWhatEachPixelCovers) {
    platform::media::Image stripes(4, 1, Rgba{0, 0, 0, 0xFF});
    stripes.setPixel(1, 0, Rgba{0xFF, 0xFF, 0xFF, 0xFF});
    stripes.setPixel(3, 0, Rgba{0xFF, 0xFF, 0xFF, 0xFF});
    Canvas canvas({2, 1}, 1);
    canvas.fillRect({0, 0, 2, 1}, Color::white());
    canvas.drawImage(stripes, {0, 0, 2, 1});
    const platform::media::Image shrunk = canvas.image();
    for (int x = 0; x < 2; ++x) {
        EXPECT_NEAR(shrunk.pixel(x, 0).r, 0x80, 1) << "x " << x;
    }

    platform::media::Image halfClear(2, 1, Rgba{0xFF, 0, 0, 0xFF});
    halfClear.setPixel(1, 0, Rgba{0, 0, 0, 0});
    Canvas over({1, 1}, 1);
    over.fillRect({0, 0, 1, 1}, Color::white());
    over.drawImage(halfClear, {0, 0, 1, 1});
    const Rgba mixed = over.image().pixel(0, 0);
    EXPECT_EQ(mixed.r, 0xFF);
    EXPECT_NEAR(mixed.g, 0x80, 1) << "half red over white";
}

// A picture drawn larger keeps sharp blocks by default (a zoomed photo's exact pixels); filtered, the
// pixels between two source pixels blend them: a black and a white pixel drawn 4 wide run from black
// through greys to white.
TEST(CanvasTest, APictureDrawnLargerBlendsNeighboursOnlyWhenFiltered) {
    platform::media::Image pair(2, 1, Rgba{0, 0, 0, 0xFF});
    pair.setPixel(1, 0, Rgba{0xFF, 0xFF, 0xFF, 0xFF});
    const struct {
        Canvas::Magnification magnification;
        int reds[4];
    } cases[] = {
        {Canvas::Magnification::Nearest, {0, 0, 0xFF, 0xFF}},
        {Canvas::Magnification::Linear, {0, 0x40, 0xBF, 0xFF}},
    };
    for (const auto& c : cases) {
        Canvas canvas({4, 1}, 1);
        canvas.drawImage(pair, {0, 0, 4, 1}, c.magnification);
        const platform::media::Image enlarged = canvas.image();
        for (int x = 0; x < 4; ++x) {
            EXPECT_NEAR(enlarged.pixel(x, 0).r, c.reds[x], 1) << "x " << x;
        }
    }
}

// Near a rounded corner (radius 4: the circle's centre at (4, 4)) each pixel is covered by how far its
// centre lies inside the circle, plus a half; beside the curve the row is whole.
TEST(CanvasTest, ARoundedCornerCoversEachPixelByItsDistanceFromTheCurve) {
    Canvas canvas({10, 10}, 1);
    canvas.fillRect({0, 0, 10, 10}, Color::red(), 4);
    const platform::media::Image image = canvas.image();
    // Centre (0.5, 0.5): 4.95 from the circle's centre, 0.95 outside: nothing.
    EXPECT_EQ(image.pixel(0, 0), kNothing);
    // Centre (0.5, 1.5): 4.30 from it, 0.30 outside: 0.20 covered.
    EXPECT_EQ(image.pixel(0, 1), (Rgba{255, 0, 0, 51}));
    // Centre (1.5, 1.5): 3.54, 0.46 inside: 0.96.
    EXPECT_EQ(image.pixel(1, 1), (Rgba{255, 0, 0, 246}));
    // Centre (0.5, 2.5): 3.81, 0.19 inside: 0.69.
    EXPECT_EQ(image.pixel(0, 2), (Rgba{255, 0, 0, 176}));
    // Centre (1.5, 2.5): 2.92, 1.08 inside: whole.
    EXPECT_EQ(image.pixel(1, 2), kRed);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(image.pixel(x, 5), kRed) << "x " << x;
}

}  // namespace
}  // namespace tandivo::test
