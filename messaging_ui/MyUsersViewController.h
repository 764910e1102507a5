#pragma once
// An older form of the users tab that nothing creates: the same two rows, the second opening the users
// tab itself, the menu button in side-menu mode and no badge or observers. Main queue only.
#include "messaging_ui/UsersTabScreen.h"

namespace tandivo {

class MyUsersViewController : public UsersTabScreen {
public:
    MyUsersViewController();

protected:
    void viewDidLoad() override;
    std::shared_ptr<platform::ui::ViewController> makeFindScreen() override;
};

}  // namespace tandivo
