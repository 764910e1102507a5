#include "platform/net/device_link.h"

#include "platform/runtime/device.h"

namespace platform::net {

bool DeviceLink::post(Queue& queue, Task task) {
    // Held while queuing so close() cannot return while a post for the Device is half done.
    std::lock_guard lock(mutex_);
    if (device_ == nullptr) return false;
    DeviceScope scope(*device_);
    queue.async(std::move(task));
    return true;
}

void DeviceLink::close() {
    std::lock_guard lock(mutex_);
    device_ = nullptr;
}

}  // namespace platform::net
