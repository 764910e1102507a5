#pragma once
// What the text and image cells share: the bubble picture at the back, the sender line, the time and the
// delivery mark, and the message and screen of the layout last applied (the screen held weakly). Made
// and reused by the chat base's list; main queue.
#include <memory>
#include <optional>

#include "alt_conversation/MyConversationCellActions.h"
#include "alt_conversation/TGBaseMessageCell.h"
#include "alt_conversation/TGDeliveryStatusView.h"
#include "conversations/MyTD_Message.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/rich_label.h"

namespace tandivo {

class TGBubbleMessageCellLayout;

class TGBubbleMessageCell : public TGBaseMessageCell {
public:
    const std::shared_ptr<platform::ui::ImageView>& bubbleImageView() const { return bubbleImageView_; }
    const std::shared_ptr<platform::ui::Label>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<platform::ui::Label>& usernameLabel() const { return usernameLabel_; }
    const std::shared_ptr<TGDeliveryStatusView>& deliveryStatusView() const { return deliveryStatusView_; }
    std::shared_ptr<MyConversationCellActions> conversationViewController() const { return vc_.lock(); }
    const std::optional<MyTD_Message>& msg() const { return msg_; }

    // Asks the screen for the message's options.
    void openOptions();

protected:
    // Adds the bubble picture, the first of the bubble's views.
    TGBubbleMessageCell();
    // Adds the sender line, the time and the mark, after the kind's own views.
    void addStatusViews();
    // The bubble picture, sender line, time, mark, message and screen of layout.
    void applyBubbleImage(const TGBubbleMessageCellLayout& layout);
    void applyStatus(const TGBubbleMessageCellLayout& layout);
    // A tap on a highlighted stretch of label's text goes to the delegate with what it carries.
    void forwardHighlightTaps(platform::ui::RichLabel& label);

private:
    std::shared_ptr<platform::ui::ImageView> bubbleImageView_;
    std::shared_ptr<platform::ui::Label> timeLabel_;
    std::shared_ptr<platform::ui::Label> usernameLabel_;
    std::shared_ptr<TGDeliveryStatusView> deliveryStatusView_;
    std::weak_ptr<MyConversationCellActions> vc_;
    std::optional<MyTD_Message> msg_;
};

}  // namespace tandivo
