/*
 * Keeps the one overlay in an object shared per Device, which the static calls look up each time.
 * Calls do not nest: one dismiss ends any number of shows.
 */
#include "chat_engine_ui/ChatProgressHUD.h"

#include "platform/runtime/device.h"
#include "platform/ui/application.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/window.h"

namespace tandivo::chat {

void ChatProgressHUD::show() {
    auto& hud = platform::Device::current().shared<ChatProgressHUD>();
    // The earlier overlay leaves its window first, so two shows in a row never stack two overlays.
    if (hud.overlay_) hud.overlay_->removeFromSuperview();
    hud.overlay_ = platform::ui::ProgressOverlay::showOn(*platform::ui::Application::current().mainWindow(), false);
}

void ChatProgressHUD::dismiss() {
    auto& hud = platform::Device::current().shared<ChatProgressHUD>();
    // Dismissing with nothing shown does nothing.
    if (!hud.overlay_) return;
    hud.overlay_->hide(false);
    hud.overlay_->removeFromSuperview();
    hud.overlay_.reset();
}

bool ChatProgressHUD::isVisible() {
    const auto& overlay = platform::Device::current().shared<ChatProgressHUD>().overlay_;
    return overlay && !overlay->hidden();
}

}  // namespace tandivo::chat
