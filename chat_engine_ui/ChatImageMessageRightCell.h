#pragma once
// An outgoing image message: the picture with its time and delivery mark. Made by the message table
// ("CellImageRight"); main queue only.
#include "chat_engine_ui/ChatImageMessageCell.h"

namespace tandivo::chat {

class ChatImageMessageRightCell : public ChatImageMessageCell {
public:
    void configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                   platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                   const ChatRowComponents& rowComponents, ChatImageCache& imageCache, Completion completion);

protected:
    RowParts parts() const override;
    bool outgoing() const override { return true; }
};

}  // namespace tandivo::chat
