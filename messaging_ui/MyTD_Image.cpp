/*
 * Decodes the held bytes on request and presents the result in a viewer wrapped in a navigation
 * stack of its own.
 */
#include "messaging_ui/MyTD_Image.h"

#include "messaging_ui/MyImageViewController.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

std::optional<platform::media::Image> MyTD_Image::getImage() const {
    if (!data) return std::nullopt;
    auto decoded = platform::media::Image::decode(*data);
    if (!decoded.ok()) return std::nullopt;
    return std::move(decoded.value);
}

void MyTD_Image::showImage(platform::ui::ViewController& presenter) const {
    platform::assertMainQueue("MyTD_Image::showImage");
    auto stack = presenter.navigationController();
    if (!data || !stack) return;
    using platform::ui::ViewController;
    // Bytes that do not decode still open the viewer, which then receives no picture; only missing
    // bytes or a missing stack stop it above.
    auto viewer = ViewController::create<MyImageViewController>(getImage());
    stack->present(ViewController::create<platform::ui::NavigationController>(viewer), true);
}

}  // namespace tandivo
