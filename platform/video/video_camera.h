#pragma once
// The Device's camera stand-in, with a front and a back source. Each side shows a still picture a test or
// the walk sets, else a test pattern (colour bars over a band tinted by the Device and the side, with a marker
// that moves one step a frame; no text, and the frame carries its number beside the picture). Every
// frame is a 320 × 240 picture made once and shared by all who show it. Owned by the Device
// (device.shared<VideoCamera>()); thread-safe.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/video/video_camera_position.h"

namespace platform {
class Device;
}

namespace platform::video {

class VideoCamera {
public:
    static constexpr int kFrameWidth = 320;
    static constexpr int kFrameHeight = 240;

    explicit VideoCamera(Device& device);
    VideoCamera(const VideoCamera&) = delete;
    VideoCamera& operator=(const VideoCamera&) = delete;

    // Whether the Device has a camera at all (it has, until a test says otherwise).
    bool present() const;
    void setPresent(bool present);

    // Shows picture on that side from the next frame on, fitted aspect-fill into a frame; nullopt brings the
    // test pattern back. An empty picture answers an error and changes nothing.
    OptionalError setPicture(VideoCameraPosition position, std::optional<media::Image> picture);

    // Frame number `number` of that side.
    std::shared_ptr<const media::Image> frame(VideoCameraPosition position, int64_t number) const;

private:
    std::shared_ptr<const media::Image> pattern(VideoCameraPosition position, int64_t number) const;
    media::Image patternBase(VideoCameraPosition position) const;

    const std::string deviceName_;
    mutable RankedMutex mutex_;
    bool present_ = true;                                  // guarded by mutex_
    std::shared_ptr<const media::Image> pictures_[2];      // by position; guarded by mutex_
    mutable std::shared_ptr<const media::Image> patterns_[2];  // by position, without a frame number; guarded by mutex_
};

}  // namespace platform::video
