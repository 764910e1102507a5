#include "platform/ui/keyboard.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/ui/application.h"

namespace platform::ui {
namespace {

nlohmann::json frameJson(const Rect& r) {
    return {{"x", r.minX()}, {"y", r.minY()}, {"width", r.width()}, {"height", r.height()}};
}

}  // namespace

Keyboard::Keyboard(Application& application) : application_(application) {}

Rect Keyboard::shownFrame() const {
    const ScreenProfile& s = application_.screen();
    return {0, s.height - s.keyboardHeight, s.width, s.keyboardHeight};
}

Rect Keyboard::hiddenFrame() const {
    const ScreenProfile& s = application_.screen();
    return {0, s.height, s.width, s.keyboardHeight};
}

void Keyboard::show() {
    assertMainQueue("Keyboard::show");
    if (!visible_) move(true);
}

void Keyboard::hide() {
    assertMainQueue("Keyboard::hide");
    if (visible_) move(false);
}

void Keyboard::move(bool show) {
    pendingDid_.cancel();
    const Rect begin = frame();
    visible_ = show;
    const nlohmann::json info = {
        {kFrameBeginKey, frameJson(begin)}, {kFrameEndKey, frameJson(frame())}, {kDurationKey, kAnimationMs}};
    Device& device = application_.device();
    auto& center = device.shared<NotificationCenter>();
    center.post(show ? kWillShow : kWillHide, info);
    pendingDid_ = device.mainQueue().after(kAnimationMs, [&center, show, info] { center.post(show ? kDidShow : kDidHide, info); });
}

}  // namespace platform::ui
