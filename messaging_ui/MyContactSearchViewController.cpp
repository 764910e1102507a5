/*
 * Fills in the two hooks that set the user search apart from other contact lists: an arrow on the
 * row, and a push of the chosen member's profile.
 */
#include "messaging_ui/MyContactSearchViewController.h"

#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

void MyContactSearchViewController::configureRow(MyContactProfileTableViewCell& cell, const MyTD_User_Public&) {
    cell.setAccessoryType(platform::ui::AccessoryType::DisclosureIndicator);
}

void MyContactSearchViewController::userSelected(const MyTD_User_Public& user) {
    auto navigation = navigationController();
    if (!navigation) return;
    // The send row is asked for here; the profile's constructor still drops it for the logged
    // member.
    auto profile = ViewController::create<MyContactProfileViewController>(user, true);
    profile->setHidesBottomBarWhenPushed(true);
    navigation->push(profile, true);
}

}  // namespace tandivo
