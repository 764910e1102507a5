#pragma once
// View animations on World time: the changes apply their end state at once (so tests read the final
// layout straight away) and the completion runs once the duration has passed, on the main queue (never
// inside the call, also for a duration of 0). An animation carries its timing curve; the Device keeps the
// last few started (duration and curve) for tests to read, since the end state alone does not show them.
// Main queue only.
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::ui {

// The timing curves; the keyboard moves on a curve of its own (Keyboard::kCurve), passed on as a number.
enum class AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

struct AnimationRecord {
    int64_t durationMs = 0;
    int curve = 0;
    bool operator==(const AnimationRecord&) const = default;
};

class Animation {
public:
    static constexpr size_t kRecordsKept = 16;

    static void animate(int64_t durationMs, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // The same on a curve (an AnimationCurve, or the number a keyboard notification gave).
    static void animate(int64_t durationMs, int curve, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
    // The animations the current Device started last, oldest first (at most kRecordsKept).
    static std::vector<AnimationRecord> recent();
};

}  // namespace platform::ui
