#pragma once
// The users tab: the other members and the user search.
// For now a placeholder: its page title and, in side-menu mode, the menu button. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include "shell/TopLevelScreen.h"

namespace tandivo {

class MyContactsViewController : public TopLevelScreen {
public:
    MyContactsViewController() : TopLevelScreen("strloc_tabbar_users") {}
};

}  // namespace tandivo
