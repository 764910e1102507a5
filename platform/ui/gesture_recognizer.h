#pragma once
// What every gesture recogniser of a view shares: enabled, whether it keeps the touch from the views under
// it, its view, and where its touch was. Owned by its view; main queue only.
#include <memory>

#include "platform/ui/geometry.h"

namespace platform::ui {

class View;

class GestureRecognizer {
public:
    GestureRecognizer() = default;
    virtual ~GestureRecognizer() = default;
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    std::shared_ptr<View> view() const { return view_.lock(); }

    // The point of the last touch this recogniser saw, in view's bounds coordinates (any view of the same
    // window).
    Point locationInView(const View& view) const;
    // Set by the window as a touch reaches the recogniser.
    void setWindowLocation(Point point) { windowLocation_ = point; }

private:
    friend class View;
    void attach(std::weak_ptr<View> view) { view_ = std::move(view); }

    std::weak_ptr<View> view_;
    Point windowLocation_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

}  // namespace platform::ui
