#pragma once
// The users tab: the logged member's own profile row and the row that opens the user search; in side-menu
// mode the menu button, with its dot while any unread badge counts. Observes the unread counters only while
// it shows. Made once by the root in use, at the bottom of its own navigation stack; main queue only.
#include "platform/runtime/subscription.h"
#include "messaging_ui/UsersTabScreen.h"

namespace tandivo {

class MyContactsViewController : public UsersTabScreen {
public:
    MyContactsViewController();

    // The menu button and its dot as the root mode and the total badge say.
    void refreshLateralMenu();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::shared_ptr<platform::ui::ViewController> makeFindScreen() override;

private:
    void addObservers();
    void removeObservers();

    platform::Subscription lateralMenuListener_;
};

}  // namespace tandivo
