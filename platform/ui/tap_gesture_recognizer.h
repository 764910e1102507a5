#pragma once
// Recognises a tap on its view (or anything inside it) and calls its action. When it cancels touches in
// its view (the default), the tap goes no further: the views under it never see it. Owned by its view;
// the action should capture its screen weakly. Main queue only.
#include <functional>

#include "platform/ui/gesture_recognizer.h"

namespace platform::ui {

class TapGestureRecognizer : public GestureRecognizer {
public:
    explicit TapGestureRecognizer(std::function<void()> action) : action_(std::move(action)) {}
    // An action that asks the recogniser where the tap was (locationInView).
    explicit TapGestureRecognizer(std::function<void(TapGestureRecognizer&)> action) : located_(std::move(action)) {}

    // Called by the window when a tap lands in the view.
    void recognize() {
        if (action_) action_();
        if (located_) located_(*this);
    }

private:
    std::function<void()> action_;
    std::function<void(TapGestureRecognizer&)> located_;
};

}  // namespace platform::ui
