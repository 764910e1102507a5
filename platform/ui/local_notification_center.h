#pragma once
// A recording stand-in for the phone's centre of local notifications (Device::shared): it keeps the
// requests added to it, one per identifier (a new request replaces the old), and answers each add on the
// main queue, with the error the test set through failAdds, if any. Nothing is ever delivered. Main
// queue only.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform::ui {

struct NotificationContent {
    std::string title;
    std::string body;
    std::optional<int> badge;
    bool defaultSound = false;
    bool operator==(const NotificationContent&) const = default;
};

// Fires when the local date matches every component given; a repeating trigger fires at each match.
struct CalendarTrigger {
    std::optional<int> year;
    std::optional<int> month;
    std::optional<int> day;
    std::optional<int> hour;
    std::optional<int> minute;
    std::optional<int> second;
    bool repeats = false;
    bool operator==(const CalendarTrigger&) const = default;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    CalendarTrigger trigger;
};

class LocalNotificationCenter {
public:
    using Completion = std::function<void(const OptionalError& error)>;

    void add(NotificationRequest request, Completion completion = {});
    const std::vector<NotificationRequest>& pendingRequests() const { return pending_; }

    // The test's side: every later add fails with error (none: adds succeed again).
    void failAdds(OptionalError error) { failure_ = std::move(error); }

private:
    std::vector<NotificationRequest> pending_;
    OptionalError failure_;
};

}  // namespace platform::ui
