/*
 * Turns a camera track's enabled flag into starting or stopping its capturer, and passes the
 * chosen side and new views on to it. A change of flag or side ends by calling the callback in
 * onChange_, when one is set.
 */
#include "platform/video/video_local_video_track.h"

#include "platform/ui/video_view.h"
#include "platform/video/video_camera_capturer.h"

namespace platform::video {

VideoLocalVideoTrack::VideoLocalVideoTrack(std::shared_ptr<VideoCameraCapturer> capturer) : capturer_(std::move(capturer)) {
    capturer_->startCapture();
}

void VideoLocalVideoTrack::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled) {
        capturer_->startCapture();
    } else {
        capturer_->stopCapture();
        // Views are held weakly, so one that is already destroyed is passed over.
        for (const auto& view : renderers_) {
            if (auto shown = view.lock()) shown->showPanel(ui::VideoPanel::Off);
        }
    }
    if (onChange_) onChange_();
}

void VideoLocalVideoTrack::setCameraPosition(VideoCameraPosition position) {
    capturer_->setPosition(position);
    if (onChange_) onChange_();
}

void VideoLocalVideoTrack::addRenderer(const std::shared_ptr<ui::VideoView>& view) {
    renderers_.push_back(view);
    capturer_->addRenderer(view);
}

}  // namespace platform::video
