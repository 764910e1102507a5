#pragma once
// The delivery mark of one's own message: a clock while sending, one tick once sent, two once read by
// everyone; nothing for others' messages and for a message that failed. Main queue.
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

    void layoutSubviews() override;
    std::string kindName() const override { return "TGDeliveryStatusView"; }

private:
    void show(bool clock, bool firstTick, bool secondTick);

    std::shared_ptr<TGClockProgressView> clockView_;
    std::shared_ptr<platform::ui::ImageView> checkmark1ImageView_;
    std::shared_ptr<platform::ui::ImageView> checkmark2ImageView_;
};

}  // namespace tandivo
