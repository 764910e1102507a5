/*
 * Installs a ChatStatusTitle as the screen's view and publishes its three parts as weak pointers,
 * which own nothing: lock them before use, as they empty once the parts are gone.
 */
#include "chat_engine_ui/ChatTitleVC.h"

#include "chat_engine_ui/ChatStatusTitle.h"
#include "platform/foundation/log.h"

namespace tandivo::chat {

ChatTitleVC::~ChatTitleVC() { platform::systemLog("DEALLOCATING CHAT_TITLE_VC"); }

void ChatTitleVC::loadView() {
    auto title = std::make_shared<ChatStatusTitle>();
    usernameButton = title->usernameButton;
    statusLabel = title->statusLabel;
    activityIndicator = title->activityIndicator;
    setView(title);
}

void ChatTitleVC::viewDidLoad() { platform::systemLog("ChatTitleVC loaded."); }

}  // namespace tandivo::chat
