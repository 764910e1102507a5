#pragma once
// The chats tab: the member's conversations and pending invitations.
// For now a placeholder: its page title and, in side-menu mode, the menu button. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include "shell/TopLevelScreen.h"

namespace tandivo {

class MyChatsViewController : public TopLevelScreen {
public:
    MyChatsViewController() : TopLevelScreen("strloc_tabbar_chats") {}
};

}  // namespace tandivo
