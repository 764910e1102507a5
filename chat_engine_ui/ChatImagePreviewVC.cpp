/*
 * Shows one picture above a line with the recipient's name and reports the choice through the
 * image field. Both buttons perform the same unwind, so whether image still holds a value is what
 * tells Send from Cancel.
 */
#include "chat_engine_ui/ChatImagePreviewVC.h"

#include "chat_engine/ChatLocal.h"
#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

constexpr double kLabelHeight = 44;

}  // namespace

void ChatImagePreviewVC::viewDidLoad() {
    // The buttons' actions hold the controller weakly, because the controller's own navigation
    // item keeps those actions; a strong pointer would make a cycle and the screen would never be
    // freed.
    const auto weak = std::weak_ptr<ChatImagePreviewVC>(std::static_pointer_cast<ChatImagePreviewVC>(shared_from_this()));
    view()->setBackgroundColor(platform::ui::Color::black());
    imageView_ = std::make_shared<platform::ui::ImageView>(image);
    imageView_->setIdentifier("imageView");
    imageView_->setContentMode(platform::ui::ContentMode::AspectFit);
    recipientFullnameLabel_ = std::make_shared<platform::ui::Label>(platform::format("> %@", {recipientFullname}));
    recipientFullnameLabel_->setIdentifier("recipientFullnameLabel");
    recipientFullnameLabel_->setTextColor(platform::ui::Color::white());
    // Names come from peers: one line, cut at its end.
    recipientFullnameLabel_->setNumberOfLines(1);
    view()->addSubview(imageView_);
    view()->addSubview(recipientFullnameLabel_);
    navigationItem().setLeftItem(platform::ui::BarButtonItem::systemCancel([weak] {
        if (auto self = weak.lock()) self->cancelAction();
    }));
    navigationItem().setRightItem({.title = ChatLocal::translate("ChatSend"), .identifier = "sendButton", .action = [weak] {
                                       if (auto self = weak.lock()) self->sendAction();
                                   }});
}

void ChatImagePreviewVC::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    // The label takes the bottom 44 points and the picture the rest: in a view 600 high the
    // picture ends at 556, where the label begins.
    imageView_->setFrame({0, 0, bounds.width(), bounds.height() - kLabelHeight});
    recipientFullnameLabel_->setFrame({16, bounds.height() - kLabelHeight, bounds.width() - 32, kLabelHeight});
}

void ChatImagePreviewVC::sendAction() { performUnwind(kUnwindToMessages); }

void ChatImagePreviewVC::cancelAction() {
    // Cleared before the unwind, so that the picture is already gone when the unwind is performed.
    image.reset();
    performUnwind(kUnwindToMessages);
}

}  // namespace tandivo::chat
