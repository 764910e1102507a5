#pragma once
// The chat screens' small progress overlay, shown and dismissed by class-level calls over the main
// window of the current Device: it takes every touch while shown and does not dim what lies under it.
// One per Device; main queue only.
#include <memory>

namespace platform::ui {
class ProgressOverlay;
}

namespace tandivo::chat {

class ChatProgressHUD {
public:
    static void show();
    static void dismiss();
    static bool isVisible();

private:
    std::shared_ptr<platform::ui::ProgressOverlay> overlay_;
};

}  // namespace tandivo::chat
