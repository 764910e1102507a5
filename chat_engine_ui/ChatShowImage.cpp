/*
 * Shows the given picture in one image view that fills the screen, and closes on Cancel.
 */
#include "chat_engine_ui/ChatShowImage.h"

#include "platform/ui/image_view.h"

namespace tandivo::chat {

void ChatShowImage::viewDidLoad() {
    // The screen holds the button's closure, so a strong pointer in it would keep the screen alive
    // for good.
    const auto weak = std::weak_ptr<ChatShowImage>(std::static_pointer_cast<ChatShowImage>(shared_from_this()));
    view()->setBackgroundColor(platform::ui::Color::black());
    imageView_ = std::make_shared<platform::ui::ImageView>(image);
    imageView_->setIdentifier("imageView");
    // Keeps the picture's proportions; the black background fills what it leaves free.
    imageView_->setContentMode(platform::ui::ContentMode::AspectFit);
    view()->addSubview(imageView_);
    navigationItem().setLeftItem(platform::ui::BarButtonItem::systemCancel([weak] {
        if (auto self = weak.lock()) self->cancelAction();
    }));
}

void ChatShowImage::viewDidLayoutSubviews() { imageView_->setFrame(view()->bounds()); }

void ChatShowImage::cancelAction() { dismiss(true); }

}  // namespace tandivo::chat
