#pragma once
// One picture of a live video as a view shows it: the shared bitmap and what a person reads off it (its
// stream, the publisher's name, the camera side, the frame number). A plain value; the bitmap is shared,
// never copied, so one frame can sit in every view that shows it. Any thread.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/image.h"

namespace platform::ui {

struct VideoFrame {
    std::shared_ptr<const media::Image> image;
    std::string stream;
    std::string name;
    std::string side;  // "front" or "back"
    int64_t number = 0;
};

}  // namespace platform::ui
