/*
 * Looks up the current Device's shared instance on each call, and replaces the stored text
 * outright when something is copied.
 */
#include "platform/ui/pasteboard.h"

#include "platform/runtime/device.h"

namespace platform::ui {

Pasteboard& Pasteboard::general() { return Device::current().shared<Pasteboard>(); }

void Pasteboard::setString(std::string text) {
    assertMainQueue("Pasteboard::setString");
    string_ = std::move(text);
}

}  // namespace platform::ui
