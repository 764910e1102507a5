/*
 * Offers numbered frames to a slot and checks which numbers come out on the device's main queue.
 * An offer only leaves its frame waiting, and the drain of the world delivers it, so each test
 * drains before it looks at the result.
 */
#include <gtest/gtest.h>

#include "platform/video/video_frame_slot.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using platform::ui::VideoFrame;
using platform::video::VideoFrameSlot;

std::shared_ptr<const VideoFrame> frameNumber(int64_t number) {
    return std::make_shared<const VideoFrame>(
        VideoFrame{std::make_shared<const platform::media::Image>(2, 2), "stream-1", "u", "front", number});
}

TEST(VideoFrameSlot, AViewThatFellBehindGetsOnlyTheNewestFrame) {
    TestWorld t;
    auto device = t.devicePtr("a");
    std::vector<int64_t> shown;
    auto slot = std::make_shared<VideoFrameSlot>(device, [&](const std::shared_ptr<const VideoFrame>& frame) {
        EXPECT_TRUE(device->isMainQueueCurrent());
        shown.push_back(frame->number);
    });
    // Nothing drains during the loop, so each offer replaces the frame still waiting and a single
    // call with number 50 remains.
    for (int64_t number = 1; number <= 50; ++number) slot->offer(frameNumber(number));
    EXPECT_TRUE(shown.empty()) << "handed over later, never inside offer";
    t.drain();
    EXPECT_EQ(shown, std::vector<int64_t>{50});

    slot->offer(frameNumber(51));
    t.drain();
    EXPECT_EQ(shown, (std::vector<int64_t>{50, 51}));

    slot->offer(frameNumber(52));
    slot->close();
    // Frame 52 was waiting when the slot closed and 53 comes after it; the drain delivers neither.
    slot->offer(frameNumber(53));
    t.drain();
    EXPECT_EQ(shown, (std::vector<int64_t>{50, 51})) << "nothing after close, not even the frame waiting";
}

TEST(VideoFrameSlot, OfferingToADeviceThatIsGoneDoesNothing) {
    TestWorld t;
    int shown = 0;
    // The device pointer goes straight in and is not kept in a local as in the test above, so the
    // test itself does not keep the device alive past dropDevice.
    auto slot = std::make_shared<VideoFrameSlot>(t.devicePtr("a"), [&](const auto&) { ++shown; });
    t.dropDevice("a");
    slot->offer(frameNumber(1));
    t.drain();
    EXPECT_EQ(shown, 0);
}

}  // namespace
}  // namespace tandivo::test
