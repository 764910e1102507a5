#pragma once
// The simulated on-screen keyboard of one Application: it comes up when a text input takes the focus and
// goes when none has it, posting the will/did show and hide notifications and, with them, the will/did
// change-frame ones on the Device's notification centre, with the begin and end frames (window
// coordinates), the animation's duration and curve. The did- notifications follow after the animation, on
// World time. Hooks play what the user may do besides: make the keyboard float above the bottom, move an
// undocked one on a tablet (change-frame with no duration, at once), or connect a hardware keyboard (no
// on-screen keyboard at all). Owned by the Application; main queue only.
#include <cstdint>
#include <optional>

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
    static constexpr const char* kWillChangeFrame = "KeyboardWillChangeFrameNotification";
    static constexpr const char* kDidChangeFrame = "KeyboardDidChangeFrameNotification";
    // User information keys: frames as {"x", "y", "width", "height"}, the duration in milliseconds (absent
    // when the keyboard moved without animation), the animation curve as a number.
    static constexpr const char* kFrameBeginKey = "frameBegin";
    static constexpr const char* kFrameEndKey = "frameEnd";
    static constexpr const char* kDurationKey = "durationMs";
    static constexpr const char* kCurveKey = "curve";
    static constexpr int64_t kAnimationMs = 250;
    // The keyboard's own curve, which views riding on it pass to their animations.
    static constexpr int kCurve = 7;

    explicit Keyboard(Application& application);
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    bool visible() const { return visible_; }
    // Where the docked keyboard is (or would be when shown): the bottom of the screen.
    Rect shownFrame() const;
    Rect hiddenFrame() const;
    // Where it is now: hidden, docked, or where the user put it.
    Rect frame() const;

    void show();
    void hide();

    // The user's side. Each answers whether the keyboard moved. Floating and undocked need the keyboard on
    // screen; undocking needs a tablet.
    bool userFloats(Rect frame);
    bool userMovesUndocked(Rect frame);
    bool userDocks();
    bool hardwareKeyboard() const { return hardware_; }
    // Connecting puts away an on-screen keyboard; disconnecting brings it back to a focused input.
    void setHardwareKeyboard(bool connected);

private:
    void move(bool show);
    // Posts will- now and did- after duration (nullopt: at once, and no duration in the notifications).
    void post(const char* will, const char* did, Rect begin, std::optional<int64_t> durationMs);

    Application& application_;
    bool visible_ = false;
    bool hardware_ = false;
    std::optional<Rect> userFrame_;
    Cancellable pendingDid_;
};

}  // namespace platform::ui
