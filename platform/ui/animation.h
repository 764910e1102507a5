#pragma once
// View animations on World time: the changes apply their end state at once (so tests read the final
// layout straight away) and the completion runs once the duration has passed, on the main queue (never
// inside the call, also for a duration of 0). Main queue only.
#include <cstdint>
#include <functional>

namespace platform::ui {

class Animation {
public:
    static void animate(int64_t durationMs, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});
};

}  // namespace platform::ui
