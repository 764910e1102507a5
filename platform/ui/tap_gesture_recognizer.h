#pragma once
// Recognises a tap on its view (or anything inside it) and calls its action. When it cancels touches in
// its view (the default), the tap goes no further: the views under it never see it. Owned by its view;
// the action should capture its screen weakly. Main queue only.
#include <functional>
#include <memory>

namespace platform::ui {

class View;

class TapGestureRecognizer {
public:
    explicit TapGestureRecognizer(std::function<void()> action) : action_(std::move(action)) {}
    TapGestureRecognizer(const TapGestureRecognizer&) = delete;
    TapGestureRecognizer& operator=(const TapGestureRecognizer&) = delete;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }
    std::shared_ptr<View> view() const { return view_.lock(); }

    // Called by the window when a tap lands in the view.
    void recognize() const {
        if (action_) action_();
    }

private:
    friend class View;
    void attach(std::weak_ptr<View> view) { view_ = std::move(view); }

    std::function<void()> action_;
    std::weak_ptr<View> view_;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
};

}  // namespace platform::ui
