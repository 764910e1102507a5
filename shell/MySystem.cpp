/*
 * Answers process-wide questions through static methods, with the state that must last kept in one
 * MySystem per Device. withLateralMenu works out the root mode once and remembers it, getUUID
 * reads an identifier from the user defaults or creates it there, and the rest is a stored screen
 * and a fixed colour.
 */
#include "shell/MySystem.h"

#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "shell/ViewAdditions.h"

namespace tandivo {

namespace {
constexpr const char* kDeviceUuidKey = "DEVICE_UUID";
}

MySystem& MySystem::instance() { return platform::Device::current().shared<MySystem>(); }

bool MySystem::withLateralMenu() {
    platform::assertMainQueue("MySystem::withLateralMenu");
    MySystem& system = instance();
    // The optional tells "not decided yet" from a decided false, so a negative answer is not
    // worked out again either.
    if (!system.isWithLateralMenu_) {
        const auto constants = MyTandivo::dataManager().constantsManager();
        // Without a constants manager the default mode decides, and that result is kept for later
        // calls too.
        const std::string mode = constants ? constants->getArchitectureMode() : ARCHITECTURE_MODE_DEFAULT;
        system.isWithLateralMenu_ = mode == ARCHITECTURE_MODE_LATERAL_MENU;
    }
    return *system.isWithLateralMenu_;
}

std::shared_ptr<platform::ui::ViewController> MySystem::getMainMenuViewController() {
    return instance().mainMenuViewController_;
}

void MySystem::setMainMenuViewController(std::shared_ptr<platform::ui::ViewController> controller) {
    instance().mainMenuViewController_ = std::move(controller);
}

std::string MySystem::getUUID() {
    platform::UserDefaults& defaults = platform::UserDefaults::current();
    // An empty stored text counts as none and is replaced by a new identifier.
    if (auto stored = defaults.stringValue(kDeviceUuidKey); stored && !stored->empty()) return *stored;
    const std::string made = ViewAdditions::getUUID();
    // Unkept, the id still serves this run; the next run makes another.
    if (auto error = defaults.setString(kDeviceUuidKey, made)) platform::systemLog("MySystem: " + error->text());
    return made;
}

platform::ui::Color MySystem::getNavigationBarColor() { return MyUtils::colorFromHexString("2b64b0"); }

}  // namespace tandivo
