#pragma once
// The sponsor page: sponsor news, contacts and utility links.
// For now a placeholder: its page title and, in side-menu mode, the menu button. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include "shell/TopLevelScreen.h"

namespace tandivo {

class MySponsorViewController : public TopLevelScreen {
public:
    MySponsorViewController() : TopLevelScreen("strloc_tabbar_settings") {}
};

}  // namespace tandivo
