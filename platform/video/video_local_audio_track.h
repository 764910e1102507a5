#pragma once
// The Device's microphone as a track a room publishes: enabled or muted; a change reaches the room's
// stream while the track is in a room. Made by a screen; main queue only.
#include <functional>
#include <memory>

namespace platform::video {

class VideoLocalAudioTrack {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) {
        enabled_ = enabled;
        if (onChange_) onChange_();
    }
    // Set by the room that publishes it; empty once it leaves.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    bool enabled_ = true;
    std::function<void()> onChange_;
};

}  // namespace platform::video
