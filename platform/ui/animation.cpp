#include "platform/ui/animation.h"

#include "platform/runtime/device.h"

namespace platform::ui {

void Animation::animate(int64_t durationMs, const std::function<void()>& changes, std::function<void(bool)> completion) {
    assertMainQueue("Animation::animate");
    if (changes) changes();
    if (!completion) return;
    Queue& main = Device::current().mainQueue();
    if (durationMs <= 0) {
        main.async([completion = std::move(completion)] { completion(true); });
    } else {
        main.after(durationMs, [completion = std::move(completion)] { completion(true); });
    }
}

}  // namespace platform::ui
