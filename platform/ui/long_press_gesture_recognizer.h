#pragma once
// Recognises a finger held still on its view for the minimum duration (0.5 s of World time by default):
// its action runs once as the press begins and once as the finger lifts. A shorter press is a tap and
// this recogniser stays silent. Owned by its view; the action should capture its screen weakly. Main
// queue only.
#include <cstdint>
#include <functional>

#include "platform/ui/gesture_recognizer.h"

namespace platform::ui {

class LongPressGestureRecognizer : public GestureRecognizer {
public:
    static constexpr int64_t kDefaultMinimumPressMs = 500;
    enum class State { Possible, Began, Ended };
    using Action = std::function<void(LongPressGestureRecognizer&)>;

    explicit LongPressGestureRecognizer(Action action) : action_(std::move(action)) {}

    State state() const { return state_; }
    int64_t minimumPressDuration() const { return minimumPressMs_; }
    void setMinimumPressDuration(int64_t ms) { minimumPressMs_ = ms; }

    // Called by the window: the press has lasted long enough, or the finger lifted after it began.
    void begin() { transition(State::Began); }
    void end() { transition(State::Ended); }
    // Back to waiting for the next press.
    void reset() { state_ = State::Possible; }

private:
    void transition(State state) {
        state_ = state;
        if (action_) action_(*this);
    }

    Action action_;
    int64_t minimumPressMs_ = kDefaultMinimumPressMs;
    State state_ = State::Possible;
};

}  // namespace platform::ui
