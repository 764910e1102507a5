/*
 * Keeps two lists of ids behind the contact list, a fixed one and one that taps change, and hands
 * both over on confirm. A tap goes through userSelected to setIdClicked, which edits idsSelected_
 * and redraws; configureRow derives the check mark from the same lists through isSelected.
 * savePressed joins the lists for the result block, which has to be set before that, and pops the
 * screen.
 */
#include "messaging_ui/MyContactsInviteViewController.h"

#include <algorithm>

#include "messaging_ui/MyContactProfileTableViewCell.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {
constexpr double kConfirmCornerRadius = 10;

bool holds(const std::vector<std::string>& ids, const std::string& userId) {
    return std::find(ids.begin(), ids.end(), userId) != ids.end();
}
}  // namespace

// The ids go in as the second argument, idsSelected_, which taps can change. Mind the names: the
// idsAlreadySelected_ member holds the fixed ids and stays empty here.
std::shared_ptr<MyContactsInviteViewController> MyContactsInviteViewController::initWithIdAlreadySelected(
    std::vector<std::string> ids) {
    return ViewController::create<MyContactsInviteViewController>(std::vector<std::string>{}, std::move(ids));
}

std::shared_ptr<MyContactsInviteViewController> MyContactsInviteViewController::initWithIdAlreadyInvited(
    std::vector<std::string> ids) {
    return ViewController::create<MyContactsInviteViewController>(std::move(ids), std::vector<std::string>{});
}

MyContactsInviteViewController::MyContactsInviteViewController(std::vector<std::string> idsAlreadySelected,
                                                               std::vector<std::string> idsSelected)
    : ContactListScreen("strlocUsers_ContactsInvite_Title"),
      idsAlreadySelected_(std::move(idsAlreadySelected)),
      idsSelected_(std::move(idsSelected)) {}

void MyContactsInviteViewController::viewDidLoad() {
    ContactListScreen::viewDidLoad();
    auto confirm = header()->rightButton("confirmButton", platform::localizedString("strlocConfirm"));
    confirm->setCornerRadius(kConfirmCornerRadius);
    confirm->addAction(platform::ui::ControlEvent::TouchUpInside,
                       [weak = std::weak_ptr<ViewController>(shared_from_this())] {
                           // Casting an empty pointer gives an empty one, so a press after the
                           // screen is gone does nothing.
                           if (auto self = std::static_pointer_cast<MyContactsInviteViewController>(weak.lock())) {
                               self->savePressed();
                           }
                       });
}

bool MyContactsInviteViewController::isSelected(const std::string& userId) const {
    return holds(idsSelected_, userId) || holds(idsAlreadySelected_, userId);
}

void MyContactsInviteViewController::setIdClicked(const std::string& userId) {
    platform::assertMainQueue("MyContactsInviteViewController::setIdClicked");
    // Fixed ids leave here, so isSelected below can be true only through idsSelected_.
    if (holds(idsAlreadySelected_, userId)) return;
    if (isSelected(userId)) {
        // Removes each equal entry, so an id the caller passed twice is still unticked by one tap.
        std::erase(idsSelected_, userId);
    } else {
        idsSelected_.push_back(userId);
    }
    reloadData();
}

void MyContactsInviteViewController::savePressed() {
    platform::assertMainQueue("MyContactsInviteViewController::savePressed");
    if (savedPressed_) {
        // The block gets the whole list, not just the changes: fixed {a, b} and ticked {c} give
        // {a, b, c}.
        std::vector<std::string> chosen = idsAlreadySelected_;
        chosen.insert(chosen.end(), idsSelected_.begin(), idsSelected_.end());
        savedPressed_(chosen);
    }
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyContactsInviteViewController::configureRow(MyContactProfileTableViewCell& cell, const MyTD_User_Public& user) {
    // None is set explicitly, so a recycled cell loses the check mark of its former member.
    cell.setAccessoryType(isSelected(user.details.userId) ? platform::ui::AccessoryType::Checkmark
                                                          : platform::ui::AccessoryType::None);
}

void MyContactsInviteViewController::userSelected(const MyTD_User_Public& user) { setIdClicked(user.details.userId); }

}  // namespace tandivo
