/*
 * Fills in the shared users tab with its two string keys, the visibility of the side-menu button
 * and the contacts screen that the second row pushes.
 */
#include "messaging_ui/MyUsersViewController.h"

#include "messaging_ui/MyContactsViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/ui/button.h"
#include "shell/MySystem.h"

namespace tandivo {

MyUsersViewController::MyUsersViewController() : UsersTabScreen("strlocUsers_Title", "strlocUsersFindUsers") {}

void MyUsersViewController::viewDidLoad() {
    UsersTabScreen::viewDidLoad();
    // header() is made by the base viewDidLoad, so this line has to come after it.
    header()->buttonLeft()->setHidden(!MySystem::withLateralMenu());
}

std::shared_ptr<platform::ui::ViewController> MyUsersViewController::makeFindScreen() {
    return ViewController::create<MyContactsViewController>();
}

}  // namespace tandivo
