/*
 * Loads a sender's picture in two steps, first the public profile and then its thumbnail, and sets
 * it on the main queue. messageId_ ties the steps together: each updateMessage replaces it, which
 * makes earlier requests stale.
 */
#include "alt_conversation/TGSenderImageView.h"

#include "shell/MainQueueHop.h"
#include "alt_conversation/SenderProfileRequest.h"
#include "shell/ImageResources.h"

namespace tandivo {

TGSenderImageView::TGSenderImageView()
    : imageView_(std::make_shared<platform::ui::ImageView>(ImageResources::imageNamed("empty_profile.png"))) {
    addSubview(imageView_);
}

void TGSenderImageView::updateMessage(const MyTD_Message& message) {
    platform::assertMainQueue("TGSenderImageView::updateMessage");
    // Stored before the request starts, so that even an immediate answer finds the matching id.
    messageId_ = message.details.messageId;
    // The view must already be owned by a shared_ptr; otherwise this pointer is empty and the
    // answers are dropped.
    auto weakSelf = std::weak_ptr<View>(weak_from_this());
    requestSenderProfile(message.details.senderId, [weakSelf, messageId = messageId_, hop = MainQueueHop()](
                                                       const MyTD_User_Public& user) {
        user.details.getThumbnailWithCompletion(
            [weakSelf, messageId, hop](const std::optional<platform::media::Image>& image, const std::optional<platform::Error>&) {
                hop([weakSelf, messageId, image] {
                    auto self = std::static_pointer_cast<TGSenderImageView>(weakSelf.lock());
                    if (self && self->messageId_ == messageId) self->imageView_->setImage(image);
                });
            });
    });
}

}  // namespace tandivo
