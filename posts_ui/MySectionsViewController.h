#pragma once
// The sections page with their discussions.
// For now a placeholder: its page title and, in side-menu mode, the menu button. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include "shell/TopLevelScreen.h"

namespace tandivo {

class MySectionsViewController : public TopLevelScreen {
public:
    MySectionsViewController() : TopLevelScreen("strloc_tabbar_post") {}
};

}  // namespace tandivo
