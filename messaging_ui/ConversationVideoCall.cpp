/*
 * Opens a live session for a conversation in one chain: token request, hop to the main queue, push
 * of the session screen, then the system message. Each step depends on the one before, so a failed
 * token pushes nothing and sends nothing. The calling screen is held weakly throughout, and
 * leaving it ends the chain without an alert.
 */
#include "messaging_ui/ConversationVideoCall.h"

#include <optional>

#include "conversations/MyTD_Messages_Manager.h"
#include "core/MyTD_Constants_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTandivo.h"
#include "live_video/MyLiveStreamingViewController.h"
#include "platform/runtime/device.h"
#include "platform/ui/navigation_controller.h"
#include "shell/ConnectionAlert.h"

namespace tandivo {
bool ConversationVideoCall::isEnabled() {
    const auto constant = MyTandivo::dataManager().constantsManager()->getConstant(STREAMING_ENABLED);
    // A missing constant counts as enabled, so the feature is turned off by storing some other
    // value. The match is exact: "enabled" in lower case hides the button.
    return !constant || constant->details.value == "ENABLED";
}

void ConversationVideoCall::start(const std::shared_ptr<platform::ui::ViewController>& screen,
                                  const std::string& conversationId, const std::string& streamingId) {
    platform::assertMainQueue("ConversationVideoCall::start");
    if (streamingId.empty()) return showConnectionAlert();
    std::weak_ptr<platform::ui::ViewController> weak = screen;
    const std::string userId = MyTandivo::dataManager().getUserLoggedId().value_or("");
    MyTandivo::networkManager().streaming_getTokenForSession(
        streamingId, userId,
        [weak, conversationId, streamingId](const std::optional<std::string>& token, const std::optional<platform::Error>& error) {
            platform::Device::current().mainQueue().async([weak, conversationId, streamingId, token, error] {
                auto shown = weak.lock();
                // Tested before the error, so a member who has already left the screen sees no
                // alert about a call they abandoned.
                if (!shown) return;
                if (error || !token) return showConnectionAlert();
                auto stack = shown->navigationController();
                if (!stack) return;
                auto live = platform::ui::ViewController::create<MyLiveStreamingViewController>(streamingId, *token,
                                                                                               conversationId);
                // Has to be set before the push, which is when the navigation stack reads it.
                live->setHidesBottomBarWhenPushed(true);
                stack->push(live, true);
                // Sent only once the session screen has been pushed, so the conversation is not
                // told of a join that stopped earlier. The result is ignored and a failed send
                // does not disturb the call.
                MyTandivo::dataManager().messagesManager()->sendSystemMessageJoinStreamingToConversation(
                    conversationId, [](const auto&, const auto&) {});
            });
        });
}

}  // namespace tandivo
