/*
 * Builds each screen together with the navigation controller that has it as root, and returns the
 * pairs in one struct whose shared pointers own them.
 */
#include "shell/TopLevelScreens.h"

#include "messaging_ui/MyChatsViewController.h"
#include "messaging_ui/MyContactsViewController.h"
#include "platform/ui/navigation_controller.h"
#include "posts_ui/MyNewsViewController.h"
#include "posts_ui/MySectionsViewController.h"
#include "posts_ui/MySponsorViewController.h"

namespace tandivo {
namespace {

// Screen is deduced from the field passed in, so the field's type alone decides which controller
// is created. The screen comes first because the stack takes it as its root.
template <class Screen>
void make(std::shared_ptr<Screen>& screen, std::shared_ptr<platform::ui::NavigationController>& stack) {
    screen = platform::ui::ViewController::create<Screen>();
    stack = platform::ui::ViewController::create<platform::ui::NavigationController>(screen);
}

}  // namespace

TopLevelScreens TopLevelScreens::create() {
    TopLevelScreens made;
    make(made.newsViewController, made.newsNavigationController);
    make(made.myChatsViewController, made.myChatsNavigationController);
    make(made.postsViewController, made.postsNavigationController);
    make(made.usersViewController, made.usersNavigationController);
    make(made.settingsViewController, made.settingsNavigationController);
    return made;
}

}  // namespace tandivo
