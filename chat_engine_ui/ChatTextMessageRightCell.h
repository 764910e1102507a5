#pragma once
// An outgoing text message: a blue balloon with the text, its links coloured, the time and the delivery
// mark in the balloon's text colour. Shares the image row's outlets, without the picture. Made by the message table
// ("CellMessageRight"); main queue only.
#include "chat_engine_ui/ChatImageMessageCell.h"

namespace tandivo::chat {

class ChatTextMessageRightCell : public ChatImageMessageCell {
public:
    ChatTextMessageRightCell();

    void configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                   platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                   const ChatRowComponents& rowComponents);

    std::shared_ptr<platform::ui::Label> messageLabel;

protected:
    RowParts parts() const override;
    bool outgoing() const override { return true; }
    std::optional<platform::ui::Color> statusMarksColor() const override;
    platform::ui::Size contentSize(double maxWidth) const override;
};

}  // namespace tandivo::chat
