/*
 * Connects a remote stream to a view and, while subscribed, to a frame slot. The view exists from
 * construction, attach may drop it, and detach or halt ends the frames; code that touches the view
 * therefore checks it first.
 */
#include "platform/video/video_subscriber.h"

#include "platform/runtime/device.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_frame_slot.h"
#include "platform/video/video_stream.h"

namespace platform::video {

std::shared_ptr<VideoSubscriber> VideoSubscriber::create(std::shared_ptr<VideoStream> stream,
                                                         std::weak_ptr<VideoSubscriberDelegate> delegate) {
    assertMainQueue("VideoSubscriber::create");
    // The constructor is private, so make_shared could not call it.
    return std::shared_ptr<VideoSubscriber>(new VideoSubscriber(std::move(stream), std::move(delegate)));
}

VideoSubscriber::VideoSubscriber(std::shared_ptr<VideoStream> stream, std::weak_ptr<VideoSubscriberDelegate> delegate)
    : stream_(std::move(stream)), delegate_(std::move(delegate)), view_(std::make_shared<ui::VideoView>()) {
    streamChanged();
}

// Uses halt rather than detach, because the last reference may go away off the main queue, where
// the view must not be touched.
VideoSubscriber::~VideoSubscriber() { halt(); }

void VideoSubscriber::attach(uint64_t subscription, std::shared_ptr<VideoFrameSlot> slot, bool hasView) {
    // Must not be 0, which subscribed() reads as not subscribed.
    subscription_ = subscription;
    slot_ = std::move(slot);
    if (!hasView) view_.reset();
}

void VideoSubscriber::detach() {
    halt();
    if (view_) view_->showPanel(ui::VideoPanel::Ended);
}

void VideoSubscriber::halt() {
    if (slot_) slot_->close();
    slot_.reset();
    subscription_ = 0;
}

void VideoSubscriber::streamChanged() {
    if (!view_ || !stream_) return;
    if (!stream_->hasVideo()) view_->showPanel(ui::VideoPanel::Off);
    else if (view_->panel() == ui::VideoPanel::Off) view_->showPanel(ui::VideoPanel::Waiting);
}

}  // namespace platform::video
