/*
 * Hosts a root screen and turns raw touches into taps and long presses. touchDown starts one timer
 * for each enabled long-press recognizer from the hit view upwards; touchUp ends the presses that
 * began, or delivers a tap when none did. Replacing the root finishes the old screen's
 * disappearance within the call, while the new screen's did-appear waits for a later main-queue
 * turn.
 */
#include "platform/ui/window.h"

#include "platform/runtime/device.h"
#include "platform/ui/control.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/timer.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

Window::Window(Rect frame, int level) : View(frame), level_(level) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    assertMainQueue("Window::setRootViewController");
    if (controller == root_) return;
    // root_ is emptied first, so the old screen's hooks no longer find it as the window's root.
    if (auto old = std::exchange(root_, nullptr)) {
        old->beginAppearance(false, false);
        old->view()->removeFromSuperview();
        old->endAppearance();
    }
    root_ = std::move(controller);
    if (!root_) return;
    auto view = root_->view();
    root_->beginAppearance(true, false);
    view->setFrame(bounds());
    // Index 0 puts the screen beneath the window's other subviews.
    insertSubview(view, 0);
    std::weak_ptr<ViewController> weak = root_;
    Device::current().mainQueue().async([weak] {
        auto root = weak.lock();
        // The root may have been released or replaced before this runs; only one still appearing
        // is finished.
        if (root && root->appearanceState() == ViewController::Appearance::Appearing) root->endAppearance();
    });
}

std::shared_ptr<View> Window::deliverTap(Point point) {
    assertMainQueue("Window::deliverTap");
    auto hit = hitTest(point);
    if (!hit) return nullptr;
    // Strong references, innermost view first, keep the views alive while recognizer actions
    // change the tree.
    std::vector<std::shared_ptr<View>> chain;
    for (auto v = hit; v; v = v->superview()) chain.push_back(v);

    const bool hitControl = hit->asControl() != nullptr;
    bool cancelled = false;
    std::vector<std::shared_ptr<TapGestureRecognizer>> fired;
    for (const auto& view : chain) {
        // A control that is hit shuts out the recognizers of the views around it.
        if (hitControl && view != hit) break;
        for (const auto& recognizer : view->gestureRecognizers()) {
            auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(recognizer);
            if (!tap || !tap->enabled()) continue;
            // Collected now and fired later, so an action cannot disturb the lists being walked.
            fired.push_back(tap);
            cancelled = cancelled || tap->cancelsTouchesInView();
        }
    }
    for (const auto& recognizer : fired) {
        recognizer->setWindowLocation(point);
        recognizer->recognize();
    }
    // One fired recognizer that cancels touches is enough to keep the tap from all views.
    if (cancelled) return hit;
    for (const auto& view : chain) {
        // Climbs until a view takes the tap, giving each the point in its own coordinates.
        if (view->handleTap(view->convertFromWindow(point))) break;
    }
    return hit;
}

void Window::touchDown(Point point) {
    assertMainQueue("Window::touchDown");
    // Drops what is left of an earlier press, so its timers cannot fire into this one.
    endPress();
    press_.point = point;
    auto hit = hitTest(point);
    for (auto view = hit; view; view = view->superview()) {
        for (const auto& recognizer : view->gestureRecognizers()) {
            auto longPress = std::dynamic_pointer_cast<LongPressGestureRecognizer>(recognizer);
            if (!longPress || !longPress->enabled()) continue;
            longPress->reset();
            longPress->setWindowLocation(point);
            press_.recognizers.push_back(longPress);
            std::weak_ptr<LongPressGestureRecognizer> weak = longPress;
            std::weak_ptr<View> self = weak_from_this();
            // The timer holds window and recognizer weakly, so a pending press keeps neither
            // alive.
            press_.timers.push_back(Timer::schedule(longPress->minimumPressDuration(), false, [weak, self](Timer&) {
                auto held = weak.lock();
                auto window = std::static_pointer_cast<Window>(self.lock());
                if (!held || !window || !held->enabled()) return;
                // From here on the touch is a long press, and touchUp will send no tap.
                window->press_.began = true;
                held->begin();
            }));
        }
    }
}

void Window::touchUp() {
    assertMainQueue("Window::touchUp");
    // Point, flag and begun recognizers are taken out first because endPress clears press_. With
    // durations of 0.5 and 2 seconds and a release after 1, only the first recognizer is ended.
    const Point point = press_.point;
    const bool began = press_.began;
    std::vector<std::shared_ptr<LongPressGestureRecognizer>> begun;
    for (const auto& weak : press_.recognizers) {
        auto recognizer = weak.lock();
        if (recognizer && recognizer->state() == LongPressGestureRecognizer::State::Began) begun.push_back(recognizer);
    }
    endPress();
    if (!began) {
        deliverTap(point);
        return;
    }
    for (const auto& recognizer : begun) recognizer->end();
}

void Window::endPress() {
    for (const auto& timer : press_.timers) timer->invalidate();
    press_ = {};
}

void Window::layoutSubviews() {
    for (const auto& child : subviews()) {
        // Only views that belong to a screen fill the window; others keep their own frames.
        if (child->owningController()) child->setFrame(bounds());
    }
}

}  // namespace platform::ui
