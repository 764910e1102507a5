#pragma once
// One entry of the message-image cache: the picture, its key, and when it was added and last read
// (milliseconds on the Device's clock). A plain value; the picture is shared and never changed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/image.h"

namespace tandivo::chat {

struct ChatImageWrapper {
    int64_t lastReadTime = 0;
    int64_t createdTime = 0;
    std::shared_ptr<const platform::media::Image> image;
    std::string key;
};

}  // namespace tandivo::chat
