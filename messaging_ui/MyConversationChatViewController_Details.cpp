// The conversation screen's way to the conversation's settings.
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

void MyConversationChatViewController::onClick_Details() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto settings = MyChatSettingsViewController::initWithConversation(conversationId_);
    settings->setHidesBottomBarWhenPushed(true);
    navigation->push(settings, true);
}

}  // namespace tandivo
