/*
 * Runs a task inline or queues it under its target Device.
 */
#include "platform/runtime/main_queue_work.h"

#include <utility>

#include "platform/runtime/device.h"

namespace platform {

void onMainQueueOf(Device& device, Task task) {
    if (device.isMainQueueCurrent() && Device::currentOrNull() == &device) {
        task();
        return;
    }
    // Must precede async, which records the Device current at queueing.
    DeviceScope scope(device);
    device.mainQueue().async(std::move(task));
}

}  // namespace platform
