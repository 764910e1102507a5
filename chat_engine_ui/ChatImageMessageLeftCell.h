#pragma once
// An incoming image message: the sender's name over the picture. Made by the message table
// ("CellImageLeft"); main queue only.
#include "chat_engine_ui/ChatImageMessageCell.h"

namespace tandivo::chat {

class ChatImageMessageLeftCell : public ChatImageMessageCell {
public:
    ChatImageMessageLeftCell();

    void configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                   platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                   const ChatRowComponents& rowComponents, ChatImageCache& imageCache, Completion completion);

    std::shared_ptr<platform::ui::Label> usernameLabel;

protected:
    RowParts parts() const override;
    bool outgoing() const override { return false; }
};

}  // namespace tandivo::chat
