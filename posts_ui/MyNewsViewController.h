#pragma once
// The news page: the posts of the news sections.
// For now a placeholder: its page title and, in side-menu mode, the menu button. Made once by the root
// in use, at the bottom of its own navigation stack; main queue only.
#include "shell/TopLevelScreen.h"

namespace tandivo {

class MyNewsViewController : public TopLevelScreen {
public:
    MyNewsViewController() : TopLevelScreen("strloc_tabbar_news") {}
};

}  // namespace tandivo
