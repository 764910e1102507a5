/*
 * Keeps one bubble view per cell and moves it to the frame of each layout applied.
 */
#include "alt_conversation/TGBaseMessageCell.h"

#include "alt_conversation/TGBaseMessageCellLayout.h"

namespace tandivo {

TGBaseMessageCell::TGBaseMessageCell() : bubbleView_(std::make_shared<platform::ui::View>()) {
    itemView()->addSubview(bubbleView_);
}

void TGBaseMessageCell::setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) {
    ChatItemCell::setLayout(layout);
    const auto* bubble = dynamic_cast<const TGBaseMessageCellLayout*>(layout.get());
    // A layout without a bubble empties the frame, so a reused cell drops the old one.
    bubbleView_->setFrame(bubble ? bubble->bubbleViewFrame() : platform::ui::Rect{});
}

}  // namespace tandivo
