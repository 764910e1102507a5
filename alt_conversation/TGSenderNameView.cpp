#include "alt_conversation/TGSenderNameView.h"

#include "alt_conversation/MainQueueHop.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "users/MyTD_Users_Public_Manager.h"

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
    const auto users = MyTandivo::dataManager().usersPublicManager();
    if (!users) return;
    auto weakSelf = std::weak_ptr<View>(weak_from_this());
    users->getUserPublic(message.details.senderId, [weakSelf, messageId = messageId_, hop = MainQueueHop()](
                                                       const std::optional<MyTD_User_Public>& user,
                                                       const std::optional<platform::Error>&) {
        if (!user) return;
        hop([weakSelf, messageId, name = user->details.fullname()] {
            auto self = std::static_pointer_cast<TGSenderNameView>(weakSelf.lock());
            if (self && self->messageId_ == messageId) self->username_->setText(name);
        });
    });
}

}  // namespace tandivo
