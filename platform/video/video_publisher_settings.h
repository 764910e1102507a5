#pragma once
// What a publisher starts with. Plain value, any thread.
#include <string>

#include "platform/video/video_camera_position.h"

namespace platform::video {

struct VideoPublisherSettings {
    // The stream's name as the others read it: the publisher's user id, or empty.
    std::string name;
    bool publishAudio = true;
    bool publishVideo = true;
    VideoCameraPosition cameraPosition = VideoCameraPosition::Front;
};

}  // namespace platform::video
