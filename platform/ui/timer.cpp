/*
 * Keeps one delayed task at a time on the main queue of the Device that scheduled it. The task
 * owns the timer, and cancelling it gives that up. A repeating timer queues its next task before
 * running its block, so the block can still invalidate it.
 */
#include "platform/ui/timer.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/runtime/main_queue_work.h"

namespace platform::ui {

std::shared_ptr<Timer> Timer::schedule(int64_t intervalMs, bool repeats, std::function<void(Timer&)> block) {
    assertMainQueue("Timer::schedule");
    auto timer = std::make_shared<Timer>(intervalMs, repeats, std::move(block));
    // Cannot happen in the constructor: shared_from_this needs a shared pointer that already owns
    // the timer.
    timer->arm();
    return timer;
}

Timer::Timer(int64_t intervalMs, bool repeats, std::function<void(Timer&)> block)
    // A repeating timer of no interval would fire without end within one drain.
    : intervalMs_(repeats ? std::max<int64_t>(intervalMs, 1) : std::max<int64_t>(intervalMs, 0)),
      repeats_(repeats),
      block_(std::move(block)) {}

void Timer::arm() {
    device_ = Device::current().weak_from_this();
    pending_ = Device::current().mainQueue().after(intervalMs_, [self = shared_from_this()] {
        if (!self->valid_) return;
        if (self->repeats_) self->arm();
        else self->valid_ = false;
        if (self->block_) self->block_(*self);
    });
}

void Timer::invalidate() {
    assertMainQueue("Timer::invalidate");
    valid_ = false;
    pending_.cancel();
    pending_ = {};
}

void Timer::end() {
    if (auto device = device_.lock()) onMainQueueOf(*device, [self = shared_from_this()] { self->invalidate(); });
}

void Timer::fire() {
    assertMainQueue("Timer::fire");
    if (!valid_) return;
    // Invalidating drops the queued task, and the block may drop the owner's pointer; this one
    // keeps the timer alive until the block returns.
    auto self = shared_from_this();
    if (!repeats_) invalidate();
    if (block_) block_(*this);
}

}  // namespace platform::ui
