#pragma once
// What the VideoHub tells one connection, in order, on the connection's Device main queue: its admission,
// the streams of the others coming, changing and going, and the fate of its own publisher and subscribers.
// Plain values, any thread.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace platform::video {

// A published stream as every connection of its session sees it.
struct VideoStreamInfo {
    std::string streamId;
    std::string name;
    bool hasAudio = true;
    bool hasVideo = true;
};

struct VideoHubEvent {
    enum class Kind {
        Connected,
        Disconnected,
        Failed,               // error: the connection is gone
        StreamCreated,        // stream
        StreamChanged,        // stream, with its new flags
        StreamDestroyed,      // stream
        SubscriberConnected,  // subscription
        SubscriberFailed,     // subscription, error
        PublisherFailed,      // stream (the own one), error
    };
    Kind kind = Kind::Connected;
    VideoStreamInfo stream;
    uint64_t subscription = 0;
    OptionalError error;
};

}  // namespace platform::video
