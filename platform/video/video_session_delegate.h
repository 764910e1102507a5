#pragma once
// What a live video session tells the screen that joined it. Every callback runs later on the Device's main
// queue, never inside the call that caused it; the delegate is held weakly, so one released before its callback
// is simply not called. Each method does nothing by default.
#include <memory>

#include "platform/foundation/error.h"

namespace platform::video {

class VideoSession;
class VideoStream;

class VideoSessionDelegate {
public:
    virtual ~VideoSessionDelegate() = default;
    virtual void sessionDidConnect(VideoSession&) {}
    virtual void sessionDidDisconnect(VideoSession&) {}
    // The session is over: refused, or cut off.
    virtual void sessionDidFail(VideoSession&, const Error&) {}
    // Another participant started publishing (also, after connected, each one already publishing).
    virtual void streamCreated(VideoSession&, const std::shared_ptr<VideoStream>&) {}
    virtual void streamDestroyed(VideoSession&, const std::shared_ptr<VideoStream>&) {}
};

}  // namespace platform::video
