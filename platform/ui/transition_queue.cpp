/*
 * A first-in, first-out list drained by one loop: run appends and wakes startNext when idle, and
 * the task posted for a second half clears inFlight_ and calls startNext again.
 */
#include "platform/ui/transition_queue.h"

#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace platform::ui {

TransitionQueue::TransitionQueue(Queue& mainQueue) : mainQueue_(mainQueue) {}

TransitionQueue::~TransitionQueue() = default;

void TransitionQueue::run(Transition transition) {
    assertMainQueue("TransitionQueue::run");
    waiting_.push_back(std::move(transition));
    if (!inFlight_) startNext();
}

void TransitionQueue::startNext() {
    while (!inFlight_ && !waiting_.empty()) {
        Transition next = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before start runs, so a run call made inside it only appends instead of nesting.
        inFlight_ = true;
        const Start started = next.start ? next.start() : Start::Done;
        if (started != Start::Started) {
            inFlight_ = false;
            continue;
        }
        // The posted task can outlive this object; alive_ then expires and the captured this stays
        // untouched.
        std::weak_ptr<bool> alive = alive_;
        mainQueue_.async([this, alive, finish = std::move(next.finish)] {
            if (alive.expired()) return;
            if (finish) finish();
            inFlight_ = false;
            startNext();
        });
    }
}

}  // namespace platform::ui
