/*
 * Checks the frames a simulated camera hands out by reading single pixels and comparing them with
 * positions worked out from the layout: seven bars at the top and a band in rows 160 to 239 with a
 * moving marker. Each test builds its own TestWorld and asks a named device for its shared camera.
 * A frame is chosen by side and number; a picture set for one side replaces the pattern there
 * until nullopt is set for it.
 */
#include <gtest/gtest.h>

#include "platform/video/video_camera.h"
#include "platform/video/video_error.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using namespace platform::video;
using platform::media::Image;
using platform::media::Rgba;

TEST(VideoCamera, ThePatternShowsBarsAndDiffersByDeviceSideAndFrame) {
    TestWorld t;
    auto& camera = t.device("alpha").shared<VideoCamera>();
    auto& other = t.device("beta").shared<VideoCamera>();
    const auto first = camera.frame(VideoCameraPosition::Front, 1);
    // Asserted before any pixel is read, because the coordinates below assume a frame of 320 by
    // 240.
    ASSERT_EQ(first->width(), VideoCamera::kFrameWidth);
    ASSERT_EQ(first->height(), VideoCamera::kFrameHeight);
    // One pixel in the middle of each of the seven bars.
    const Rgba bars[] = {{0xC0, 0xC0, 0xC0, 0xFF}, {0xC0, 0xC0, 0, 0xFF}, {0, 0xC0, 0xC0, 0xFF}, {0, 0xC0, 0, 0xFF},
                         {0xC0, 0, 0xC0, 0xFF},    {0xC0, 0, 0, 0xFF},    {0, 0, 0xC0, 0xFF}};
    // A bar is 320 / 7 wide, so its middle is at (2i + 1) / 14 of the width: x is 22 for bar 0,
    // 160 for bar 3 and 297 for bar 6. Multiplying before dividing keeps the integer result exact
    // enough to stay in the bar.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(first->pixel(320 * (2 * i + 1) / 14, 80), bars[i]) << "bar " << i;

    // The pointers are dereferenced, so these comparisons are about the pixels and not about
    // sharing one object.
    EXPECT_EQ(*camera.frame(VideoCameraPosition::Front, 1), *first) << "the same frame is drawn the same";
    EXPECT_NE(*camera.frame(VideoCameraPosition::Front, 2), *first) << "the frame number";
    EXPECT_NE(*camera.frame(VideoCameraPosition::Back, 1), *first) << "the side";
    EXPECT_NE(*other.frame(VideoCameraPosition::Front, 1), *first) << "the Device's name";
}

// The band under the bars carries no caption: its tint everywhere but the 16-point marker, which sits 8
// points further right each frame.
TEST(VideoCamera, TheBandUnderTheBarsHoldsItsTintAndAMovingMarkerOnly) {
    TestWorld t;
    auto& camera = t.device("lia").shared<VideoCamera>();
    const Rgba marker{0xEB, 0xEB, 0xEB, 0xFF};
    for (const int number : {0, 1, 7}) {
        SCOPED_TRACE(number);
        const auto frame = camera.frame(VideoCameraPosition::Front, number);
        // Taken from the bottom right corner, which the marker does not reach in these frames, so
        // one pixel can stand for the whole band.
        const Rgba tint = frame->pixel(319, 239);
        const int markerLeft = 8 * number;
        for (int y = 160; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                // For frame 7 the marker covers x 56 to 71 and y 192 to 207, the middle 16 rows of
                // the 80-row band.
                const bool inMarker = x >= markerLeft && x < markerLeft + 16 && y >= 192 && y < 208;
                // ASSERT ends the test at the first wrong pixel; EXPECT could report up to 25,600
                // of them per frame.
                ASSERT_EQ(frame->pixel(x, y), inMarker ? marker : tint) << x << "," << y;
            }
        }
    }
}

TEST(VideoCamera, APictureFillsEveryFrameOfItsSideUntilTakenBack) {
    TestWorld t;
    auto& camera = t.device("a").shared<VideoCamera>();
    // Wider than a frame: aspect-fill keeps the middle, so the red edges are cut off.
    Image picture(800, 240, Rgba{0, 0x80, 0, 0xFF});
    // The picture already has the frame's height, so filling keeps scale 1 and cuts 240 columns
    // from each side, leaving 240 to 559. Squeezing all 800 columns into 320 would instead put the
    // red ones at the edges checked below.
    for (int y = 0; y < 240; ++y) {
        for (int x : {0, 1, 2, 797, 798, 799}) picture.setPixel(x, y, Rgba{0xFF, 0, 0, 0xFF});
    }
    ASSERT_EQ(camera.setPicture(VideoCameraPosition::Back, picture), std::nullopt);
    const auto frame = camera.frame(VideoCameraPosition::Back, 1);
    EXPECT_EQ(frame, camera.frame(VideoCameraPosition::Back, 2)) << "one shared picture, no copy per frame";
    EXPECT_EQ(frame->width(), VideoCamera::kFrameWidth);
    EXPECT_EQ(frame->pixel(0, 120), (Rgba{0, 0x80, 0, 0xFF}));
    EXPECT_EQ(frame->pixel(319, 120), (Rgba{0, 0x80, 0, 0xFF}));
    EXPECT_NE(camera.frame(VideoCameraPosition::Front, 1)->pixel(0, 0), (Rgba{0, 0x80, 0, 0xFF})) << "the front keeps its pattern";

    const auto refused = camera.setPicture(VideoCameraPosition::Back, Image());
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->code, static_cast<int64_t>(VideoErrorCode::EmptyPicture));
    // Compares pointers: after the refusal the very same picture is still handed out.
    EXPECT_EQ(camera.frame(VideoCameraPosition::Back, 3), frame) << "a refused picture changes nothing";

    ASSERT_EQ(camera.setPicture(VideoCameraPosition::Back, std::nullopt), std::nullopt);
    // Point 10, 10 lies in the first bar, so its grey shows that the pattern is back.
    EXPECT_EQ(camera.frame(VideoCameraPosition::Back, 1)->pixel(10, 10), (Rgba{0xC0, 0xC0, 0xC0, 0xFF}));
}

}  // namespace
}  // namespace tandivo::test
