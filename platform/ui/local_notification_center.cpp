/*
 * Stores or refuses each added request and reports the outcome later through the main queue.
 */
#include "platform/ui/local_notification_center.h"

#include <algorithm>

#include "platform/runtime/device.h"

namespace platform::ui {

void LocalNotificationCenter::add(NotificationRequest request, Completion completion) {
    assertMainQueue("LocalNotificationCenter::add");
    // Copied now, so a later failAdds() leaves this answer alone; a failed add keeps the earlier
    // request.
    OptionalError answer = failure_;
    if (!answer) {
        std::erase_if(pending_, [&](const NotificationRequest& kept) { return kept.identifier == request.identifier; });
        pending_.push_back(std::move(request));
    }
    if (!completion) return;
    Device::current().mainQueue().async([completion = std::move(completion), answer] { completion(answer); });
}

}  // namespace platform::ui
