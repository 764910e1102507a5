#pragma once
// The cell of a text bubble: the bubble picture, the text (its web, mail and phone addresses open through
// the application), the sender line, the time and the delivery mark. Made and reused by the chat base's
// list; main queue.
#include <memory>

#include "alt_conversation/TGBubbleMessageCell.h"
#include "platform/ui/text_view.h"

namespace tandivo {

class TGTextMessageCell : public TGBubbleMessageCell {
public:
    static constexpr const char* reuseIdentifier = "TGTextMessageCell";

    TGTextMessageCell();

    const std::shared_ptr<platform::ui::TextView>& textLabel2() const { return textLabel2_; }

    void setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) override;
    std::string kindName() const override { return "TGTextMessageCell"; }

private:
    class LinkLog;

    std::shared_ptr<platform::ui::TextView> textLabel2_;
    std::shared_ptr<LinkLog> linkLog_;
};

}  // namespace tandivo
