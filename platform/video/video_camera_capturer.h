#pragma once
// The Device's camera as a source of a local video track: while capturing it makes a frame of the current
// side at the video service's frame rate (World time) and shows it in every view rendering it, before and
// while the track is in a room. Made by a screen; main queue of its Device only.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/runtime/queue.h"
#include "platform/video/video_camera_position.h"

namespace platform {
class Device;
}
namespace platform::ui {
class VideoView;
}

namespace platform::video {

class VideoCameraCapturer : public std::enable_shared_from_this<VideoCameraCapturer> {
public:
    static std::shared_ptr<VideoCameraCapturer> create(VideoCameraPosition position = VideoCameraPosition::Front);
    ~VideoCameraCapturer();
    VideoCameraCapturer(const VideoCameraCapturer&) = delete;
    VideoCameraCapturer& operator=(const VideoCameraCapturer&) = delete;

    VideoCameraPosition position() const { return position_; }
    // The next frame comes from that side.
    void setPosition(VideoCameraPosition position) { position_ = position; }
    // Whether the Device has a camera to capture from.
    bool available() const;

    void startCapture();
    void stopCapture();
    bool capturing() const { return capturing_; }
    // Frames go to view from the next one on, while it lives.
    void addRenderer(const std::shared_ptr<ui::VideoView>& view);

private:
    VideoCameraCapturer(Device& device, VideoCameraPosition position);
    void scheduleFrame();
    void makeFrame();

    std::weak_ptr<Device> device_;
    VideoCameraPosition position_;
    bool capturing_ = false;
    int64_t framesMade_ = 0;
    std::vector<std::weak_ptr<ui::VideoView>> renderers_;
    Cancellable nextFrame_;
};

}  // namespace platform::video
