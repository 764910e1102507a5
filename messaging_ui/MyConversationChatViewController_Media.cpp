// The conversation screen's media side: opening a medium from its cell, attaching one, and the live call.
#include "messaging_ui/ConversationVideoCall.h"
#include "messaging_ui/MediaMessageSender.h"
#include "messaging_ui/MessageMediaOpener.h"
#include "messaging_ui/MyConversationChatViewController.h"

namespace tandivo {

// The opener hands back the message it opened, and checkAndUpdateMessage takes it into the screen
// if the screen still exists by then.
void MyConversationChatViewController::openMediaOnMessage(const MyTD_Message& message) {
    const auto weak = weakSelf();
    MessageMediaOpener::openMediaOnMessage(shared_from_this(), overlay_, message, [weak](const MyTD_Message& opened) {
        if (auto self = weak.lock()) self->checkAndUpdateMessage(opened);
    });
}

// An attachment counts like a written text: the callback marks the post through setFavorite, as
// inputTextPanel does after a send.
void MyConversationChatViewController::openAttachOption() {
    MediaMessageSender::attachAndSend(shared_from_this(), overlay_, conversationId_, [weak = weakSelf()] {
        if (auto self = weak.lock()) self->setFavorite();
    });
}

void MyConversationChatViewController::onClick_videoCall() {
    // Without a conversation record there is no streamingId, and the call starts from
    // conversationId_ alone.
    ConversationVideoCall::start(shared_from_this(), conversationId_,
                                 conversation_ ? conversation_->details.streamingId : "");
}

}  // namespace tandivo
