#pragma once
// One download of a picture for the engine's image caches: the Device's UrlLoader (addresses found in
// data, so only allowed hosts), a 60-second limit, a cap on the body, a 2xx status, then decoding as PNG or
// JPEG within the decoders' pixel limit, all off the main queue. Stateless; started on the main queue.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "platform/net/url_task.h"
#include "platform/runtime/queue.h"

namespace tandivo::chat {

class ChatImageFetch {
public:
    // Bodies above this end the download as failed.
    static constexpr int64_t kMaxImageBytes = 10 * 1024 * 1024;

    // Runs on a global queue with the decoded picture or the error that ended the download; the task it
    // answers then runs on the Device's main queue.
    using OffMain = std::function<platform::Task(platform::Result<platform::media::Image> image)>;

    // Starts the download of address; offMain is called exactly once, whatever happens (an address the
    // loader refuses included).
    static platform::net::UrlTask start(const std::string& address, OffMain offMain);
};

}  // namespace tandivo::chat
