#pragma once
// The simulated on-screen keyboard of one Application: it comes up when a text input takes the focus and
// goes when none has it, posting the will/did show and hide notifications on the Device's notification
// centre with its begin and end frames (window coordinates) and the animation's duration. The did-
// notification follows after the animation, on World time. Owned by the Application; main queue only.
#include <cstdint>

#include "platform/runtime/queue.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

class Application;

class Keyboard {
public:
    static constexpr const char* kWillShow = "KeyboardWillShowNotification";
    static constexpr const char* kDidShow = "KeyboardDidShowNotification";
    static constexpr const char* kWillHide = "KeyboardWillHideNotification";
    static constexpr const char* kDidHide = "KeyboardDidHideNotification";
    // User information keys: frames as {"x", "y", "width", "height"}, the duration in milliseconds.
    static constexpr const char* kFrameBeginKey = "frameBegin";
    static constexpr const char* kFrameEndKey = "frameEnd";
    static constexpr const char* kDurationKey = "durationMs";
    static constexpr int64_t kAnimationMs = 250;

    explicit Keyboard(Application& application);
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool visible() const { return visible_; }
    // Where the keyboard is (or would be when shown): the bottom of the screen.
    Rect shownFrame() const;
    Rect hiddenFrame() const;
    Rect frame() const { return visible_ ? shownFrame() : hiddenFrame(); }

    void show();
    void hide();

private:
    void move(bool show);

    Application& application_;
    bool visible_ = false;
    Cancellable pendingDid_;
};

}  // namespace platform::ui
