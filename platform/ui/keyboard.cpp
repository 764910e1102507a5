/*
 * Keeps the keyboard as three pieces of state (on screen or not, hardware connected or not, and a
 * frame the user chose) and derives its position from them on demand. Methods that move it follow
 * one order: read frame() as the beginning, change the state, then call post(), which reads
 * frame() again as the end. Changing the state first would make both frames equal.
 */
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

// Same size as the docked frame, just below the screen: with a height of 800 and a keyboard of
// 300, docked is y = 500 and hidden is y = 800.
Rect Keyboard::hiddenFrame() const {
    const ScreenProfile& s = application_.screen();
    return {0, s.height, s.width, s.keyboardHeight};
}

Rect Keyboard::frame() const {
    if (!visible_) return hiddenFrame();
    return userFrame_.value_or(shownFrame());
}

void Keyboard::show() {
    assertMainQueue("Keyboard::show");
    if (!visible_ && !hardware_) move(true);
}

void Keyboard::hide() {
    assertMainQueue("Keyboard::hide");
    if (visible_) move(false);
}

void Keyboard::move(bool show) {
    const Rect begin = frame();
    visible_ = show;
    // The user's placement lasts only while the keyboard is up, so the next show starts docked.
    // The beginning is read before this, so a floating keyboard hides from where it floated.
    if (!show) userFrame_.reset();
    post(show ? kWillShow : kWillHide, show ? kDidShow : kDidHide, begin, kAnimationMs);
}

bool Keyboard::userFloats(Rect frame) {
    assertMainQueue("Keyboard::userFloats");
    if (!visible_) return false;
    const Rect begin = this->frame();
    userFrame_ = frame;
    post(nullptr, nullptr, begin, kAnimationMs);
    return true;
}

bool Keyboard::userMovesUndocked(Rect frame) {
    assertMainQueue("Keyboard::userMovesUndocked");
    if (!visible_ || !application_.screen().tablet) return false;
    const Rect begin = this->frame();
    userFrame_ = frame;
    post(nullptr, nullptr, begin, std::nullopt);
    return true;
}

bool Keyboard::userDocks() {
    assertMainQueue("Keyboard::userDocks");
    if (!visible_ || !userFrame_) return false;
    const Rect begin = frame();
    userFrame_.reset();
    post(nullptr, nullptr, begin, kAnimationMs);
    return true;
}

void Keyboard::setHardwareKeyboard(bool connected) {
    assertMainQueue("Keyboard::setHardwareKeyboard");
    if (connected == hardware_) return;
    // Set before the calls below, because show() does nothing while hardware_ is true.
    hardware_ = connected;
    if (connected) hide();
    else if (application_.firstResponder()) show();
}

void Keyboard::post(const char* will, const char* did, Rect begin, std::optional<int64_t> durationMs) {
    // Drops the did- notifications of a move still animating: a hide 100 ms after a show means
    // kDidShow is not posted.
    pendingDid_.cancel();
    nlohmann::json info = {{kFrameBeginKey, frameJson(begin)}, {kFrameEndKey, frameJson(frame())}, {kCurveKey, kCurve}};
    if (durationMs) info[kDurationKey] = *durationMs;
    Device& device = application_.device();
    auto& center = device.shared<NotificationCenter>();
    if (will) center.post(will, info);
    center.post(kWillChangeFrame, info);
    const auto posted = [&center, did, info] {
        if (did) center.post(did, info);
        center.post(kDidChangeFrame, info);
    };
    if (durationMs) pendingDid_ = device.mainQueue().after(*durationMs, posted);
    else posted();
}

}  // namespace platform::ui
