#include "platform/net/url_task_state.h"

#include "platform/net/net_errors.h"

namespace platform::net {

UrlTaskState::UrlTaskState(std::string url, UrlCallbacks callbacks, Queue& queue, std::shared_ptr<DeviceLink> link)
    : url_(std::move(url)), callbacks_(std::move(callbacks)), queue_(queue), link_(std::move(link)) {}

void UrlTaskState::respond(UrlResponse response) {
    enqueue(
        [this, response = std::move(response)] {
            if (callbacks_.onResponse) callbacks_.onResponse(response);
        },
        false);
}

void UrlTaskState::data(Bytes chunk, int64_t received, int64_t expected) {
    enqueue(
        [this, chunk = std::move(chunk), received, expected] {
            if (callbacks_.onData) callbacks_.onData(chunk);
            if (callbacks_.onProgress) callbacks_.onProgress(received, expected);
        },
        false);
}

void UrlTaskState::finish(OptionalError error) {
    enqueue(
        [this, error = std::move(error)] {
            if (callbacks_.onComplete) callbacks_.onComplete(error);
        },
        true);
}

bool UrlTaskState::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void UrlTaskState::setCancelHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    cancelHook_ = std::move(hook);
}

void UrlTaskState::cancel() {
    // What the transport delivered but the caller has not seen yet is dropped: after cancel() the
    // caller hears only the cancellation.
    const bool cancelled = enqueue(
        [this] {
            if (callbacks_.onComplete) callbacks_.onComplete(netError(NetError::Cancelled, "cancelled", url_));
        },
        true, true);
    if (!cancelled) return;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        hook = std::move(cancelHook_);
    }
    if (hook) hook();
}

bool UrlTaskState::enqueue(Task event, bool final, bool dropPending) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        if (dropPending) events_.clear();
        events_.push_back(std::move(event));
        closed_ = final;
        schedule = !pumping_;
        pumping_ = true;
    }
    if (schedule && !link_->post(queue_, [self = shared_from_this()] { self->pump(); })) {
        // The Device is gone: nobody is left to hear about this task.
        std::lock_guard lock(mutex_);
        events_.clear();
        pumping_ = false;
    }
    return true;
}

void UrlTaskState::pump() {
    // One pump at a time runs the events in order, so a concurrent queue cannot reorder or overlap them.
    for (;;) {
        Task event;
        {
            std::lock_guard lock(mutex_);
            if (events_.empty()) {
                pumping_ = false;
                return;
            }
            event = std::move(events_.front());
            events_.pop_front();
        }
        event();
    }
}

}  // namespace platform::net
