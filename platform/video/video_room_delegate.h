#pragma once
// What a video room tells the screen that joined it. Every callback runs later on the Device's main queue,
// never inside the call that caused it; the delegate is held weakly. Each method does nothing by default.
#include <memory>
#include <optional>

#include "platform/foundation/error.h"

namespace platform::video {

class VideoRoom;
class VideoRemoteParticipant;

class VideoRoomDelegate {
public:
    virtual ~VideoRoomDelegate() = default;
    virtual void roomDidConnect(VideoRoom&) {}
    virtual void roomDidFailToConnect(VideoRoom&, const Error&) {}
    // error: the room was cut off rather than left.
    virtual void roomDidDisconnect(VideoRoom&, const std::optional<Error>&) {}
    virtual void participantDidConnect(VideoRoom&, const std::shared_ptr<VideoRemoteParticipant>&) {}
    virtual void participantDidDisconnect(VideoRoom&, const std::shared_ptr<VideoRemoteParticipant>&) {}
};

}  // namespace platform::video
