#pragma once
// One remote stream taken into a view: made by a screen for a stream its session announced, held by that
// session from subscribe until unsubscribed, the stream's end, a failure or the session's end. Its view
// shows the newest frame, or waiting, video off or ended. Main queue of its Device only.
#include <cstdint>
#include <memory>

#include "platform/video/video_subscriber_delegate.h"

namespace platform::ui {
class VideoView;
}

namespace platform::video {

class VideoFrameSlot;
class VideoStream;

class VideoSubscriber {
public:
    static std::shared_ptr<VideoSubscriber> create(std::shared_ptr<VideoStream> stream,
                                                   std::weak_ptr<VideoSubscriberDelegate> delegate);
    ~VideoSubscriber();
    VideoSubscriber(const VideoSubscriber&) = delete;
    VideoSubscriber& operator=(const VideoSubscriber&) = delete;

    // nullptr when the video service gave this subscriber none.
    const std::shared_ptr<ui::VideoView>& view() const { return view_; }
    const std::shared_ptr<VideoStream>& stream() const { return stream_; }
    bool subscribed() const { return subscription_ != 0; }

private:
    friend class VideoSession;
    VideoSubscriber(std::shared_ptr<VideoStream> stream, std::weak_ptr<VideoSubscriberDelegate> delegate);

    // Frames arrive through slot from now on.
    void attach(uint64_t subscription, std::shared_ptr<VideoFrameSlot> slot, bool hasView);
    // No more frames; the view (main queue only) shows ended.
    void detach();
    // No more frames, the view untouched.
    void halt();
    // The stream's video flag changed.
    void streamChanged();

    std::shared_ptr<VideoStream> stream_;
    std::weak_ptr<VideoSubscriberDelegate> delegate_;
    std::shared_ptr<ui::VideoView> view_;
    std::shared_ptr<VideoFrameSlot> slot_;
    uint64_t subscription_ = 0;
};

}  // namespace platform::video
