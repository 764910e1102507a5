/*
 * Applies view changes at once and reports completion later through the main queue. Both forms of
 * animate end in the one taking a numeric curve, which records the animation, runs the changes and
 * then schedules the completion. The records belong to the current Device, and recent hands out a
 * copy.
 */
#include "platform/ui/animation.h"

#include <deque>

#include "platform/runtime/device.h"

namespace platform::ui {
namespace {

// The current Device's last animations. Only its main queue writes and reads them.
struct AnimationRecords {
    // Oldest at the front.
    std::deque<AnimationRecord> records;
};

}  // namespace

void Animation::animate(int64_t durationMs, const std::function<void()>& changes, std::function<void(bool)> completion) {
    animate(durationMs, static_cast<int>(AnimationCurve::EaseInOut), changes, std::move(completion));
}

void Animation::animate(int64_t durationMs, int curve, const std::function<void()>& changes,
                        std::function<void(bool)> completion) {
    assertMainQueue("Animation::animate");
    auto& records = Device::current().shared<AnimationRecords>().records;
    // Recorded before the changes run, so an animation started inside them comes later in the
    // list.
    records.push_back({durationMs, curve});
    // The 17th record pushes out the first.
    if (records.size() > kRecordsKept) records.pop_front();
    if (changes) changes();
    if (!completion) return;
    Queue& main = Device::current().mainQueue();
    if (durationMs <= 0) {
        // Queued even for a zero or negative duration, so the caller's code finishes before its
        // completion runs.
        main.async([completion = std::move(completion)] { completion(true); });
    } else {
        main.after(durationMs, [completion = std::move(completion)] { completion(true); });
    }
}

std::vector<AnimationRecord> Animation::recent() {
    assertMainQueue("Animation::recent");
    const auto& records = Device::current().shared<AnimationRecords>().records;
    return {records.begin(), records.end()};
}

}  // namespace platform::ui
