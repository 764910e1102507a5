#pragma once
// A message's sender by picture: the empty profile picture until the member's public profile and its
// thumbnail answer (a late answer for a message no longer shown is dropped). Main queue.
#include <memory>
#include <string>

#include "conversations/MyTD_Message.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace tandivo {

class TGSenderImageView : public platform::ui::View {
public:
    TGSenderImageView();

    const std::shared_ptr<platform::ui::ImageView>& imageView() const { return imageView_; }
    void updateMessage(const MyTD_Message& message);

    void layoutSubviews() override { imageView_->setFrame(bounds()); }
    std::string kindName() const override { return "TGSenderImageView"; }

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::string messageId_;
};

}  // namespace tandivo
