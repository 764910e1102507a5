#pragma once
// How a Device's cloud clients (authentication, storage, push) reach the World's services: a request fails
// with the client's own "unavailable" answer when the Device is cut off, otherwise its work runs on a global
// queue and its answer comes back on the Device's main queue. Answers are always delivered asynchronously,
// never inside the call. Callable from any thread.
#include <utility>

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace platform::cloud {

// Runs fn on the Device's main queue, later, as that Device's work (also when called from World-side code).
template <class Fn>
void postToMain(Device& device, Fn fn) {
    DeviceScope scope(device);
    device.mainQueue().async(std::move(fn));
}

// work() runs on a global queue and answers an Answer; done(answer) runs on the main queue. When the Device
// cannot reach the World, at the call or by the time the work would run, done gets `unreachable` instead.
template <class Answer, class Work, class Done>
void callService(Device& device, Answer unreachable, Work work, Done done) {
    DeviceScope scope(device);
    if (!device.reachable()) {
        device.mainQueue().async([done = std::move(done), answer = std::move(unreachable)]() mutable { done(std::move(answer)); });
        return;
    }
    device.world().globalQueue().async([unreachable = std::move(unreachable), work = std::move(work),
                                        done = std::move(done)]() mutable {
        Device& here = Device::current();
        Answer answer = here.reachable() ? work() : std::move(unreachable);
        here.mainQueue().async([done = std::move(done), answer = std::move(answer)]() mutable { done(std::move(answer)); });
    });
}

}  // namespace platform::cloud
