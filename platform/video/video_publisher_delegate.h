#pragma once
// What a publisher tells the screen that publishes it. Every callback runs later on the Device's main queue,
// never inside the call that caused it; the delegate is held weakly, so one released before its callback is
// simply not called. Each method does nothing by default.
#include "platform/foundation/error.h"

namespace platform::video {

class VideoPublisher;

class VideoPublisherDelegate {
public:
    virtual ~VideoPublisherDelegate() = default;
    virtual void publisherDidFail(VideoPublisher&, const Error&) {}
};

}  // namespace platform::video
