#include "platform/ui/window.h"

#include "platform/runtime/device.h"
#include "platform/ui/control.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

Window::Window(Rect frame, int level) : View(frame), level_(level) {}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
    assertMainQueue("Window::setRootViewController");
    if (controller == root_) return;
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
    insertSubview(view, 0);
    std::weak_ptr<ViewController> weak = root_;
    Device::current().mainQueue().async([weak] {
        auto root = weak.lock();
        if (root && root->appearanceState() == ViewController::Appearance::Appearing) root->endAppearance();
    });
}

std::shared_ptr<View> Window::deliverTap(Point point) {
    assertMainQueue("Window::deliverTap");
    auto hit = hitTest(point);
    if (!hit) return nullptr;
    std::vector<std::shared_ptr<View>> chain;
    for (auto v = hit; v; v = v->superview()) chain.push_back(v);

    const bool hitControl = hit->asControl() != nullptr;
    bool cancelled = false;
    std::vector<std::shared_ptr<TapGestureRecognizer>> fired;
    for (const auto& view : chain) {
        if (hitControl && view != hit) break;
        for (const auto& recognizer : view->gestureRecognizers()) {
            if (!recognizer->enabled()) continue;
            fired.push_back(recognizer);
            cancelled = cancelled || recognizer->cancelsTouchesInView();
        }
    }
    for (const auto& recognizer : fired) recognizer->recognize();
    if (cancelled) return hit;
    for (const auto& view : chain) {
        if (view->handleTap(view->convertFromWindow(point))) break;
    }
    return hit;
}

void Window::layoutSubviews() {
    for (const auto& child : subviews()) {
        if (child->owningController()) child->setFrame(bounds());
    }
}

}  // namespace platform::ui
