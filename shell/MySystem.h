#pragma once
// The process-wide holder of the root mode: side menu or tab bar, decided once from the locally stored
// "ARCHITECTURE_MODE" (the copy the previous run left) and kept for the life of the Device's process; also
// the home screen the web page may return to and two small helpers. One per Device
// (Device::shared<MySystem>()); main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/color.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

inline constexpr const char* ARCHITECTURE_MODE_LATERAL_MENU = "LATERAL_MENU";

class MySystem {
public:
    MySystem() = default;
    MySystem(const MySystem&) = delete;
    MySystem& operator=(const MySystem&) = delete;

    static MySystem& instance();

    // True for the side menu: only a stored "LATERAL_MENU" gives it. The first call decides; every later call
    // answers the same, whatever the store holds by then.
    static bool withLateralMenu();

    // The screen the web page's home action returns to; nothing sets it, so it stays empty.
    static std::shared_ptr<platform::ui::ViewController> getMainMenuViewController();
    static void setMainMenuViewController(std::shared_ptr<platform::ui::ViewController> controller);

    // The text under "DEVICE_UUID" in the user defaults, made and stored on first use.
    static std::string getUUID();
    static platform::ui::Color getNavigationBarColor();

private:
    std::shared_ptr<platform::ui::ViewController> mainMenuViewController_;
    std::optional<bool> isWithLateralMenu_;  // none until decided
};

}  // namespace tandivo
