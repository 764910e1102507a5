/*
 * Holds a cell's layout and fits the item view to it; without a layout the item view shrinks to an
 * empty frame.
 */
#include "platform/ui/chat_item_cell.h"

#include "platform/runtime/device.h"

namespace platform::ui {

ChatItemCell::ChatItemCell() : itemView_(std::make_shared<View>()) { contentView()->addSubview(itemView_); }

void ChatItemCell::setLayout(std::shared_ptr<ChatCellLayout> layout) {
    assertMainQueue("ChatItemCell::setLayout");
    layout_ = std::move(layout);
    itemView_->setFrame(layout_ ? Rect{0, 0, layout_->width(), layout_->height()} : Rect{});
}

}  // namespace platform::ui
