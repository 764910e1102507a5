// The conversation screen's way to the conversation's settings.
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

void MyConversationChatViewController::onClick_Details() {
    auto navigation = navigationController();
    if (!navigation) return;
    MyChatSettingsViewController::pushForConversation(*navigation, conversationId_);
}

}  // namespace tandivo
