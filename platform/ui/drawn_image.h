#pragma once
// Pictures drawn in code (a rounded background, a badge) at the screen's scale, on any queue: the shared
// images of layouts are made off the main queue, before any view exists.
#include <functional>

#include "platform/media/image.h"
#include "platform/ui/geometry.h"

namespace platform::ui {

class Canvas;

class DrawnImage {
public:
    // The current Device's screen scale (the phone's default without an Application). The screen is chosen
    // before screens are built and never changes under them, so reading it from any queue is safe.
    static double screenScale();
    // A transparent picture of size points at scale pixels per point, with what draw puts on it.
    static media::Image make(Size size, const std::function<void(Canvas&)>& draw, double scale = screenScale());
};

}  // namespace platform::ui
