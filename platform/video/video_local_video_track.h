#pragma once
// The Device's camera as a track a room publishes: its capturer (which side, rendering where), and whether
// it is enabled; a disabled track shows the video-off panel in its views and sends no picture. Made by a
// screen; main queue only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/video/video_camera_position.h"

namespace platform::ui {
class VideoView;
}

namespace platform::video {

class VideoCameraCapturer;

class VideoLocalVideoTrack {
public:
    explicit VideoLocalVideoTrack(std::shared_ptr<VideoCameraCapturer> capturer);

    const std::shared_ptr<VideoCameraCapturer>& capturer() const { return capturer_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // The capturer takes pictures from that side from the next frame on.
    void setCameraPosition(VideoCameraPosition position);
    // Shows the track in view from now on.
    void addRenderer(const std::shared_ptr<ui::VideoView>& view);
    // Set by the room that publishes it; empty once it leaves.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    std::shared_ptr<VideoCameraCapturer> capturer_;
    bool enabled_ = true;
    std::vector<std::weak_ptr<ui::VideoView>> renderers_;
    std::function<void()> onChange_;
};

}  // namespace platform::video
