#pragma once
// A cell of the chat base's list: an item view inside the content view, sized to the applied layout's
// width and height, the layout it shows and the screen as its delegate. A cell kind extends setLayout:
// it calls this class's step first, then copies the layout's frames and values into its views (it measures
// nothing). Made and reused by the chat base's collection view; main queue only.
#include <memory>

#include "platform/ui/chat_cell_layout.h"
#include "platform/ui/chat_item_cell_delegate.h"
#include "platform/ui/collection_view_cell.h"

namespace platform::ui {

class ChatItemCell : public CollectionViewCell {
public:
    ChatItemCell();

    std::shared_ptr<View> itemView() const { return itemView_; }
    const std::shared_ptr<ChatCellLayout>& layout() const { return layout_; }
    // Keeps the layout and sizes the item view to it.
    virtual void setLayout(std::shared_ptr<ChatCellLayout> layout);

    std::shared_ptr<ChatItemCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ChatItemCellDelegate> delegate) { delegate_ = std::move(delegate); }

    std::string kindName() const override { return "ChatItemCell"; }

private:
    std::shared_ptr<View> itemView_;
    std::shared_ptr<ChatCellLayout> layout_;
    std::weak_ptr<ChatItemCellDelegate> delegate_;
};

}  // namespace platform::ui
