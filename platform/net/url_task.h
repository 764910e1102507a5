#pragma once
// What a caller of the UrlLoader gets back: the callbacks it gave, and a handle to cancel the transfer.
// Callbacks run in order (response, then data with progress, then exactly one completion) on the queue
// the caller chose, one at a time even on a concurrent queue, and never inside the call that started
// the task. The handle is copyable and may be used from any thread; dropping it does not cancel.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/net/url_response.h"
#include "platform/runtime/queue.h"

namespace platform::net {

class UrlTaskState;

struct UrlCallbacks {
    std::function<void(const UrlResponse&)> onResponse;                  // once, before any data
    std::function<void(const Bytes& chunk)> onData;                       // body pieces, in order
    std::function<void(int64_t received, int64_t expected)> onProgress;  // after each piece; expected -1 when unknown
    std::function<void(const OptionalError&)> onComplete;                // exactly once, last
    Queue* queue = nullptr;  // where the callbacks run; nullptr: the Device's main queue. Must outlive the task.
};

class UrlTask {
public:
    UrlTask() = default;
    explicit UrlTask(std::shared_ptr<UrlTaskState> state) : state_(std::move(state)) {}

    // Stops the transfer: callbacks still pending are dropped and the completion gets a Cancelled error.
    // Does nothing once the task has completed.
    void cancel() const;
    bool valid() const { return state_ != nullptr; }

private:
    std::shared_ptr<UrlTaskState> state_;
};

}  // namespace platform::net
