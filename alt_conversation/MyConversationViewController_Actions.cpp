// The conversation screen's actions: the header's profile, settings and video buttons, sending a picture,
// and what a bubble's tap or long press opens.
#include "alt_conversation/MyConversationViewController.h"

#include <nlohmann/json.hpp>

#include "core/MyTD_Media.h"
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MediaAttachSheet.h"
#include "messaging_ui/MediaMessageSender.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyChatSettingsViewController.h"
#include "messaging_ui/MyContactProfileViewController.h"
#include "messaging_ui/SenderOptionsSheet.h"
#include "platform/ui/chat_input_panel.h"
#include "platform/ui/navigation_controller.h"

namespace tandivo {

void MyConversationViewController::onClick_openProfile() {
    // A missing record counts as not one-to-one, so a tap before the record has come opens the
    // settings, which need only the id.
    if (!conversation_ || conversation_->details.conversation_type != "1_V_1") return onClick_Details();
    if (const auto other = conversation_->users.getOtherUserIn1v1Conversation()) {
        MyContactProfileViewController::openUserProfile(navigationController(), *other, false);
    }
}

void MyConversationViewController::onClick_Details() {
    // Does nothing when the screen is in no navigation controller.
    if (auto navigation = navigationController()) MyChatSettingsViewController::pushForConversation(*navigation, conversationId_);
}

void MyConversationViewController::onClick_videoCall() {
    // Without a record the streaming id is passed as an empty text; the conversation id is known
    // from construction on.
    ConversationVideoCall::start(shared_from_this(), conversationId_, conversation_ ? conversation_->details.streamingId : "");
}

void MyConversationViewController::openAttachOption() {
    // The pick can come long after the sheet was asked for, so the screen is held weakly and a
    // pick that finds it gone is dropped. A medium without a type reads as an empty text and is
    // turned away like any type other than "IMAGE".
    MediaAttachSheet::openImageOption(shared_from_this(), [weak = weakSelf()](const MyTD_Media& media) {
        auto self = weak.lock();
        if (!self || media.media_type.value_or("") != "IMAGE") return;
        auto message = MediaMessageSender::fromMedia(media);
        self->sendMediaImageMessage(std::move(message.data), std::move(message.thumbnail), std::move(message.caption));
    });
}

void MyConversationViewController::sendMediaImageMessage(platform::Bytes data, platform::Bytes thumbnail,
                                                         std::string caption) {
    MediaMessageSender::sendMediaMessage(shared_from_this(), overlay_, conversationId_,
                                         {std::move(data), std::move(thumbnail), "IMAGE", std::move(caption)});
}

void MyConversationViewController::openImageOnMessage(const MyTD_Message& message) {
    // Returns before the overlay is handed over, so a tap on another kind of medium has no visible
    // effect.
    if (message.media.file_type != "IMAGE") return;
    MessageMediaOpener::openMediaOnMessage(shared_from_this(), overlay_, message, {});
}

void MyConversationViewController::openOnLongClickOnMessage(const MyTD_Message& message) {
    // The sheet gets the conversation type along with the message; it is empty while no record is
    // loaded.
    SenderOptionsSheet::present(shared_from_this(), message, conversation_ ? conversation_->details.conversation_type : "");
}

void MyConversationViewController::didTapLink(platform::ui::ChatItemCell&, const nlohmann::json&) {
    if (auto panel = inputPanel()) panel->endInput(true);
}

}  // namespace tandivo
