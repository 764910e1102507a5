#pragma once
// The shared state of one URL task between its transport (libcurl's worker thread or an in-process
// handler) and its caller's queue. Transport events become callbacks delivered in order, one at a time,
// on the caller's queue as the Device's work; the first final event (completion, cancel) closes the task
// and anything after it is ignored. Thread-safe; internal to platform/net.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/device_link.h"
#include "platform/net/url_task.h"

namespace platform::net {

class UrlTaskState : public std::enable_shared_from_this<UrlTaskState> {
public:
    UrlTaskState(std::string url, UrlCallbacks callbacks, Queue& queue, std::shared_ptr<DeviceLink> link);
    UrlTaskState(const UrlTaskState&) = delete;
    UrlTaskState& operator=(const UrlTaskState&) = delete;

    const std::string& url() const { return url_; }

    // Transport side, from any thread.
    void respond(UrlResponse response);
    void data(Bytes chunk, int64_t received, int64_t expected);
    void finish(OptionalError error);
    bool closed() const;
    // Run once, on the cancelling thread and with no lock held, when cancel() closes the task: the
    // transport uses it to stop its work at once.
    void setCancelHook(std::function<void()> hook);

    // Caller side, from any thread.
    void cancel();

private:
    // Appends an event unless the task is closed (answering false); a final event closes the task, and
    // dropPending first discards the events not yet delivered.
    bool enqueue(Task event, bool final, bool dropPending = false);
    void pump();

    const std::string url_;
    const UrlCallbacks callbacks_;
    Queue& queue_;
    const std::shared_ptr<DeviceLink> link_;

    mutable std::mutex mutex_;
    std::deque<Task> events_;
    bool closed_ = false;
    bool pumping_ = false;  // a pump task is queued or running
    std::function<void()> cancelHook_;
};

}  // namespace platform::net
