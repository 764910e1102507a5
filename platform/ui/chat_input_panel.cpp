/*
 * Keeps a chat input panel standing on the keyboard, or on the container's bottom edge when the
 * keyboard covers nothing. Both change hooks end in the same placement, which sets position and
 * width but keeps the height.
 */
#include "platform/ui/chat_input_panel.h"

#include "platform/runtime/device.h"
#include "platform/ui/animation.h"

namespace platform::ui {

ChatInputPanel::ChatInputPanel(Rect frame) : View(frame) { setIdentifier("inputPanel"); }

void ChatInputPanel::sizeOrKeyboardChanged(Size size, double keyboardHeight, int64_t durationMs, int curve) {
    assertMainQueue("ChatInputPanel::sizeOrKeyboardChanged");
    placeAtBottom(size, keyboardHeight, durationMs, curve);
}

void ChatInputPanel::sizeChanged(Size size, double keyboardHeight, int64_t durationMs) {
    assertMainQueue("ChatInputPanel::sizeChanged");
    placeAtBottom(size, keyboardHeight, durationMs, static_cast<int>(AnimationCurve::EaseInOut));
}

void ChatInputPanel::endInput(bool) {
    assertMainQueue("ChatInputPanel::endInput");
    endEditing();
}

void ChatInputPanel::placeAtBottom(Size size, double keyboardHeight, int64_t durationMs, int curve) {
    // In a 320 by 568 container with a 216 high keyboard, a 45 high panel goes to y 568 - 216 - 45
    // = 307.
    const double height = frame().height();
    Animation::animate(durationMs, curve, [&] { setFrame({0, size.height - keyboardHeight - height, size.width, height}); });
}

void ChatInputPanel::heightWillChange(double height, int64_t durationMs, int curve) {
    if (auto d = delegate()) d->inputPanelHeightWillChange(*this, height, durationMs, curve);
}

}  // namespace platform::ui
