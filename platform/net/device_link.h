#pragma once
// Lets threads outside the executor (libcurl's worker, a handler answering late) queue work as the
// Device's own work, for as long as the UrlLoader that owns the link lives. The loader closes it first
// thing when it goes, so nothing queues work for a Device being destroyed. Thread-safe.
#include <mutex>

#include "platform/runtime/queue.h"

namespace platform {
class Device;
}

namespace platform::net {

class DeviceLink {
public:
    explicit DeviceLink(Device& device) : device_(&device) {}
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // Queues task on queue with the Device current; answers false (dropping it) once closed.
    bool post(Queue& queue, Task task);
    void close();

private:
    std::mutex mutex_;
    Device* device_;  // guarded by mutex_; null once closed
};

}  // namespace platform::net
