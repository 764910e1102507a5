/*
 * Fills the navigation item once, at load, with the title and, if the lateral menu is in use, a
 * button that leads through onClick_LateralMenu to the single menu controller. Showing the bar is
 * left to each appearance instead.
 */
#include "shell/TopLevelScreen.h"

#include <memory>

#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "shell/MyLateralMenuViewController.h"
#include "shell/MySystem.h"

namespace tandivo {

void TopLevelScreen::viewDidLoad() {
    // The page title on the navigation item only: the tab keeps the title the tab bar gave it.
    navigationItem().setTitle(platform::localizedString(titleKey_));
    if (!MySystem::withLateralMenu()) return;
    platform::ui::BarButtonItem menu;
    menu.title = platform::localizedString("strloc_lateral_menu_button");
    menu.identifier = "menuButton";
    // The screen's own navigation item keeps this action, so a strong capture would be a cycle
    // that keeps the screen alive.
    menu.action = [weak = std::weak_ptr<ViewController>(shared_from_this())] {
        if (auto self = std::static_pointer_cast<TopLevelScreen>(weak.lock())) self->onClick_LateralMenu();
    };
    navigationItem().setLeftItem(std::move(menu));
}

void TopLevelScreen::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
}

void TopLevelScreen::onClick_LateralMenu() { MyLateralMenuViewController::instance()->openMenu(); }

}  // namespace tandivo
