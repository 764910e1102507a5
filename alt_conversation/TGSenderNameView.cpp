/*
 * Shows the sender's name in a label, first from the message and then from the profile request.
 * The answer reaches the label on the main queue, and only while messageId_ is still the id it was
 * requested for.
 */
#include "alt_conversation/TGSenderNameView.h"

#include "shell/MainQueueHop.h"
#include "alt_conversation/SenderProfileRequest.h"

namespace tandivo {

TGSenderNameView::TGSenderNameView(platform::ui::Rect frame)
    : View(frame), username_(std::make_shared<platform::ui::Label>()) {
    username_->setFrame(frame);
    addSubview(username_);
}

void TGSenderNameView::updateMessage(const MyTD_Message& message) {
    platform::assertMainQueue("TGSenderNameView::updateMessage");
    username_->setText(message.details.sender_fullname);
    messageId_ = message.details.messageId;
    auto weakSelf = std::weak_ptr<View>(weak_from_this());
    requestSenderProfile(message.details.senderId,
                         [weakSelf, messageId = messageId_, hop = MainQueueHop()](const MyTD_User_Public& user) {
                             // The name is copied out before the hop, because the user reference
                             // may not outlive this callback.
                             hop([weakSelf, messageId, name = user.details.fullname()] {
                                 auto self = std::static_pointer_cast<TGSenderNameView>(weakSelf.lock());
                                 // Compares messages, not senders, so an answer for an earlier
                                 // message is dropped even when the same member wrote both.
                                 if (self && self->messageId_ == messageId) self->username_->setText(name);
                             });
                         });
}

}  // namespace tandivo
