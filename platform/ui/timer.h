#pragma once
// A one-shot or repeating timer on World time that fires on the main queue of the Device that scheduled
// it. Like the phone's run loop, the queue keeps a scheduled timer alive until it is invalidated (or, one
// shot, has fired): its block must capture its screen weakly. Main queue only.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runtime/queue.h"

namespace platform {
class Device;
}

namespace platform::ui {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    static std::shared_ptr<Timer> schedule(int64_t intervalMs, bool repeats, std::function<void(Timer&)> block);

    Timer(int64_t intervalMs, bool repeats, std::function<void(Timer&)> block);
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    // Invalidates it as the Device it was scheduled on: at once from that Device's main queue, later there
    // from anywhere else (an owner let go on another thread or in another Device's work); nothing once that
    // Device is gone, whose queued work went with it. For owners' destructors.
    void end();
    bool valid() const { return valid_; }
    int64_t interval() const { return intervalMs_; }
    // Fires now, out of schedule (a repeating timer keeps its schedule).
    void fire();

private:
    void arm();

    int64_t intervalMs_;
    bool repeats_;
    std::function<void(Timer&)> block_;
    Cancellable pending_;
    bool valid_ = true;
    std::weak_ptr<Device> device_;
};

}  // namespace platform::ui
