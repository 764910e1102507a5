#pragma once
// What a subscriber tells the screen that subscribed it. Every callback runs later on the Device's main queue,
// never inside the call that caused it; the delegate is held weakly, so one released before its callback is
// simply not called. Each method does nothing by default.
#include "platform/foundation/error.h"

namespace platform::video {

class VideoSubscriber;

class VideoSubscriberDelegate {
public:
    virtual ~VideoSubscriberDelegate() = default;
    virtual void subscriberDidConnect(VideoSubscriber&) {}
    virtual void subscriberDidFail(VideoSubscriber&, const Error&) {}
};

}  // namespace platform::video
