/*
 * Finds the settled screen by going from the delegate's root to what it presents and on to the top
 * of that navigation stack. A name is answered after each check on that path has passed, so an
 * unknown state gives "".
 */
#include "app/settled_top_screen.h"

#include <memory>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/side_menu_controller.h"
#include "shell/MyAppDelegate.h"
#include "shell/MyLoginViewController.h"

namespace tandivo::app {

std::string settledTopScreen(const tandivo::MyAppDelegate& delegate) {
    using namespace platform::ui;
    const auto root = delegate.mainViewController();
    if (!root) return "";
    const std::string rootName = std::dynamic_pointer_cast<SideMenuController>(root) ? "the side-menu root" : "the tab bar root";
    const auto presented = std::dynamic_pointer_cast<NavigationController>(root->presentedViewController());
    // Asks the root itself, since the cast above is also null when something other than a
    // navigation controller covers it, and that is not an uncovered root.
    if (!root->presentedViewController()) {
        return root->appearanceState() == ViewController::Appearance::Appeared ? rootName : "";
    }
    if (!presented || presented->presentedViewController()) return "";
    const auto login = std::dynamic_pointer_cast<tandivo::MyLoginViewController>(presented->topViewController());
    if (!login || login->appearanceState() != ViewController::Appearance::Appeared) return "";
    // The screen keeps its overlay once hidden, until its next log-in shows one again: only a shown one is busy.
    const auto overlay = login->progressOverlay().hud();
    return overlay && !overlay->hidden() ? "" : "the log-in screen";
}

}  // namespace tandivo::app
