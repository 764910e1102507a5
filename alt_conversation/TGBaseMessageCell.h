#pragma once
// A cell of the alternative conversation list that shows a bubble: an empty bubble view placed where the
// layout put it. Made and reused by the chat base's list; main queue.
#include <memory>
#include <string>

#include "platform/ui/chat_item_cell.h"

namespace tandivo {

class TGBaseMessageCell : public platform::ui::ChatItemCell {
public:
    static constexpr const char* reuseIdentifier = "TGBaseMessageCell";

    TGBaseMessageCell();

    const std::shared_ptr<platform::ui::View>& bubbleView() const { return bubbleView_; }
    // Shows the highlighted bubble picture; nothing turns it on yet.
    bool isHighlight() const { return hightlight_; }

    void setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) override;
    std::string kindName() const override { return "TGBaseMessageCell"; }

private:
    std::shared_ptr<platform::ui::View> bubbleView_;
    bool hightlight_ = false;
};

}  // namespace tandivo
