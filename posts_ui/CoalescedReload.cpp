/*
 * The posted block co-owns the pending flag, so done() can cancel it and it may outlive this
 * object.
 */
#include "posts_ui/CoalescedReload.h"

#include "platform/runtime/device.h"

namespace tandivo {

void CoalescedReload::request(std::function<void()> run) {
    if (*pending_) return;
    *pending_ = true;
    platform::Device::current().mainQueue().async([pending = pending_, run = std::move(run)] {
        if (!*pending) return;
        *pending = false;
        run();
    });
}

}  // namespace tandivo
