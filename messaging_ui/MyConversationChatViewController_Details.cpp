// The conversation screen's way to the conversation's settings and to the other member's profile.
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/MyConversationChatViewController.h"
#include "platform/ui/navigation_controller.h"
#include "shell/MainQueueHop.h"
#include "users/MyTD_Users_Public_Manager.h"

namespace tandivo {

void MyConversationChatViewController::onClick_Details() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto settings = MyChatSettingsViewController::initWithConversation(conversationId_);
    settings->setHidesBottomBarWhenPushed(true);
    navigation->push(settings, true);
}

void MyConversationChatViewController::onClick_openProfile() {
    if (!conversation_ || conversation_->details.conversation_type != "1_V_1") return onClick_Details();
    const std::optional<std::string> other = conversation_->users.getOtherUserIn1v1Conversation();
    auto users = MyTandivo::dataManager().usersPublicManager();
    if (!other || !users) return;
    users->getUserPublic(*other, [weak = weakSelf(), hop = MainQueueHop()](const std::optional<MyTD_User_Public>& user,
                                                                           const std::optional<platform::Error>& error) {
        if (!user || error) return;
        hop([weak, user = *user] {
            auto screen = weak.lock();
            auto navigation = screen ? screen->navigationController() : nullptr;
            if (!navigation) return;
            auto profile = ViewController::create<MyContactProfileViewController>(user, false);
            profile->setHidesBottomBarWhenPushed(true);
            navigation->push(profile, true);
        });
    });
}

}  // namespace tandivo
