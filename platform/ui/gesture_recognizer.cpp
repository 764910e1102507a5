/*
 * Converts the touch point the window stored into a view's coordinates.
 */
#include "platform/ui/gesture_recognizer.h"

#include "platform/ui/view.h"

namespace platform::ui {

Point GestureRecognizer::locationInView(const View& view) const { return view.convertFromWindow(windowLocation_); }

}  // namespace platform::ui
