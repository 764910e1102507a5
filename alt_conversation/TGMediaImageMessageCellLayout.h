#pragma once
// A picture message in a bubble: the thumbnail scaled into the bubble's width, its caption below, the
// sender line in a group, the time and the delivery status at the bubble's bottom. Built on the screen's
// layout queue.
#include "alt_conversation/TGBubbleMessageCellLayout.h"

namespace tandivo {

class TGMediaImageMessageCellLayout : public TGBubbleMessageCellLayout {
public:
    // The side of a thumbnail whose size is small or unknown.
    static constexpr double kSmallThumbnailSide = 200;

    TGMediaImageMessageCellLayout(MyTD_Message message, double cellWidth, std::weak_ptr<MyConversationCellActions> vc);

    void calculateLayout() override;

    platform::ui::Rect thumbnailImageViewFrame() const { return thumbnailImageViewFrame_; }

private:
    void setupAttributedText();

    platform::ui::Rect thumbnailImageViewFrame_;
};

}  // namespace tandivo
