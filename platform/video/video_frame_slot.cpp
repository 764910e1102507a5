/*
 * Passes frames from whichever thread offers them to one Device's main queue, keeping only the
 * newest; closing also silences a hand-over already queued.
 */
#include "platform/video/video_frame_slot.h"

#include <mutex>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"

namespace platform::video {

VideoFrameSlot::VideoFrameSlot(std::weak_ptr<Device> device, Show show)
    : device_(std::move(device)), show_(std::move(show)), mutex_(lock_rank::kLeaf, "VideoFrameSlot") {}

void VideoFrameSlot::offer(std::shared_ptr<const ui::VideoFrame> frame) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        newest_ = std::move(frame);
        if (queued_) return;
        queued_ = true;
    }
    auto device = device_.lock();
    if (!device) return;
    DeviceScope scope(*device);
    device->mainQueue().async([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->handOver();
    });
}

void VideoFrameSlot::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    newest_.reset();
}

void VideoFrameSlot::handOver() {
    std::shared_ptr<const ui::VideoFrame> frame;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock that takes the frame, so an offer arriving after this queues
        // a new task.
        queued_ = false;
        if (closed_) return;
        frame = std::move(newest_);
    }
    // Called with the mutex released, so the show function may itself call close().
    if (frame) show_(frame);
}

}  // namespace platform::video
