#pragma once
// The one place a subscriber's newest frame waits for its Device's main queue: offering a frame replaces
// the waiting one, and at most one hand-over task is queued at a time, so a slow Device sees the newest
// frame and nothing piles up. Shared by the subscriber (its owner) and the hub's fan-out; offer() from any
// thread, the show function runs on the Device's main queue.
#include <functional>
#include <memory>

#include "platform/runtime/ranked_mutex.h"
#include "platform/ui/video_frame.h"

namespace platform {
class Device;
}

namespace platform::video {

class VideoFrameSlot : public std::enable_shared_from_this<VideoFrameSlot> {
public:
    using Show = std::function<void(const std::shared_ptr<const ui::VideoFrame>&)>;

    VideoFrameSlot(std::weak_ptr<Device> device, Show show);
    VideoFrameSlot(const VideoFrameSlot&) = delete;
    VideoFrameSlot& operator=(const VideoFrameSlot&) = delete;

    void offer(std::shared_ptr<const ui::VideoFrame> frame);
    // Nothing offered from now on is shown; a waiting frame is dropped.
    void close();

private:
    void handOver();

    std::weak_ptr<Device> device_;
    Show show_;
    RankedMutex mutex_;
    std::shared_ptr<const ui::VideoFrame> newest_;  // guarded by mutex_
    bool queued_ = false;                           // guarded by mutex_
    bool closed_ = false;                           // guarded by mutex_
};

}  // namespace platform::video
