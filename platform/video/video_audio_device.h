#pragma once
// The Device's audio device as the rooms layer uses it: enabled while a room may play and record. Owned by
// the Device (device.shared<VideoAudioDevice>()); main queue only.
namespace platform {
class Device;
}

namespace platform::video {

class VideoAudioDevice {
public:
    explicit VideoAudioDevice(Device&) {}
    VideoAudioDevice(const VideoAudioDevice&) = delete;
    VideoAudioDevice& operator=(const VideoAudioDevice&) = delete;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    bool enabled_ = false;
};

}  // namespace platform::video
