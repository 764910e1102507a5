/*
 * Keeps the menu button and its dot in step with the root mode and the total unread badge.
 * refreshLateralMenu sets both; it runs at load, at each appearance and on each unread-counter
 * event. The observer behind those events is taken in viewWillAppear and dropped in
 * viewWillDisappear.
 */
#include "messaging_ui/MyContactsViewController.h"

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyContactSearchViewController.h"
#include "messaging_ui/TabHeader.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "shell/MySystem.h"

namespace tandivo {

MyContactsViewController::MyContactsViewController() : UsersTabScreen("strloc_tabbar_users", "strlocUsersFindUsers") {}

void MyContactsViewController::viewDidLoad() {
    UsersTabScreen::viewDidLoad();
    refreshLateralMenu();
}

void MyContactsViewController::viewWillAppear(bool animated) {
    addObservers();
    // Counter changes made while the tab was away were not observed, so the dot is worked out
    // again here.
    refreshLateralMenu();
    UsersTabScreen::viewWillAppear(animated);
}

void MyContactsViewController::viewWillDisappear(bool) { removeObservers(); }

std::shared_ptr<platform::ui::ViewController> MyContactsViewController::makeFindScreen() {
    return ViewController::create<MyContactSearchViewController>();
}

void MyContactsViewController::refreshLateralMenu() {
    platform::assertMainQueue("MyContactsViewController::refreshLateralMenu");
    if (!MySystem::withLateralMenu()) {
        header()->buttonLeft()->setHidden(true);
        header()->badgeLateralMenu()->setHidden(true);
        return;
    }
    auto counters = MyTandivo::dataManager().unreadMessageManager();
    header()->buttonLeft()->setHidden(false);
    // Without a counters manager, or with a total of 0, the dot is hidden; a total of 1 already
    // shows it.
    header()->badgeLateralMenu()->setHidden(!counters || counters->getTotalBadge() <= 0);
}

void MyContactsViewController::addObservers() {
    // Dropping the old observer first keeps it to one, even if two appearances come without a
    // disappearance between them.
    removeObservers();
    const std::weak_ptr<MyContactsViewController> weak =
        std::static_pointer_cast<MyContactsViewController>(shared_from_this());
    lateralMenuListener_ = platform::NotificationCenter::current().addObserver(
        MyTD_EVENT_UNREAD_MESSAGE_UPDATED, platform::Device::current().mainQueue(), [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->refreshLateralMenu();
        });
}

void MyContactsViewController::removeObservers() { lateralMenuListener_.reset(); }

}  // namespace tandivo
