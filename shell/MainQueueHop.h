#pragma once
// Brings a completion that may arrive on any queue back to the main queue of the Device that asked, so
// views are only written there; nothing runs once that Device is gone.
#include <memory>
#include <utility>

#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace tandivo {

class MainQueueHop {
public:
    // The current Device's main queue.
    MainQueueHop() : device_(platform::Device::current().weak_from_this()) {}

    void operator()(platform::Task task) const {
        if (const auto device = device_.lock()) device->mainQueue().async(std::move(task));
    }

private:
    std::weak_ptr<platform::Device> device_;
};

}  // namespace tandivo
