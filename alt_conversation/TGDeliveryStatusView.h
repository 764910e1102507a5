#pragma once
// The delivery mark of one's own message: a clock while sending, one tick once sent, two once read by
// everyone, the error mark for a message that never left; nothing for others' messages. Main queue.
#include <memory>

#include "alt_conversation/TGClockProgressView.h"
#include "conversations/MyTD_Message.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace tandivo {

class TGDeliveryStatusView : public platform::ui::View {
public:
    TGDeliveryStatusView();

    void updateMessage(const MyTD_Message& message);

    const std::shared_ptr<TGClockProgressView>& clockView() const { return clockView_; }
    const std::shared_ptr<platform::ui::ImageView>& checkmark1ImageView() const { return checkmark1ImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& checkmark2ImageView() const { return checkmark2ImageView_; }
    const std::shared_ptr<platform::ui::ImageView>& errorImageView() const { return errorImageView_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "TGDeliveryStatusView"; }

private:
    std::shared_ptr<TGClockProgressView> clockView_;
    std::shared_ptr<platform::ui::ImageView> checkmark1ImageView_;
    std::shared_ptr<platform::ui::ImageView> checkmark2ImageView_;
    std::shared_ptr<platform::ui::ImageView> errorImageView_;
};

}  // namespace tandivo
