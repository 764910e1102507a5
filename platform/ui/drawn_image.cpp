/*
 * Takes the pixel scale from the current application's screen, or from the phone profile when
 * there is no device or application, and returns what a callback draws on a new canvas.
 */
#include "platform/ui/drawn_image.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/canvas.h"

namespace platform::ui {

double DrawnImage::screenScale() {
    Device* device = Device::currentOrNull();
    Application* application = device ? device->findShared<Application>() : nullptr;
    return application ? application->screen().scale : ScreenProfile::phone().scale;
}

media::Image DrawnImage::make(Size size, const std::function<void(Canvas&)>& draw, double scale) {
    Canvas canvas(size, scale);
    if (draw) draw(canvas);
    return canvas.image();
}

}  // namespace platform::ui
