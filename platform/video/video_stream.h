#pragma once
// A remote participant's published stream as one VideoSession knows it: its id, its name (the
// publisher's user id, or empty) and whether it carries audio and video; the flags follow the publisher.
// Made and updated by its session on the Device's main queue; read there.
#include <cstdint>
#include <string>

#include "platform/video/video_hub_event.h"

namespace platform::video {

class VideoStream {
public:
    VideoStream(VideoStreamInfo info, uint64_t sessionSerial) : info_(std::move(info)), sessionSerial_(sessionSerial) {}
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    const std::string& streamId() const { return info_.streamId; }
    const std::string& name() const { return info_.name; }
    bool hasAudio() const { return info_.hasAudio; }
    bool hasVideo() const { return info_.hasVideo; }

private:
    friend class VideoSession;
    VideoStreamInfo info_;
    const uint64_t sessionSerial_;  // which session heard of it: only that one may subscribe it
};

}  // namespace platform::video
