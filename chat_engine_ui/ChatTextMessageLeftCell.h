#pragma once
// An incoming text message: the sender's name over a grey balloon with the text, its links coloured, and
// the time. Made by the message table ("CellMessageLeft"); main queue only.
#include <memory>
#include <vector>

#include "chat_engine_ui/ChatMessageCell.h"
#include "platform/ui/index_path.h"

namespace tandivo::chat {

class ChatTextMessageLeftCell : public ChatMessageCell {
public:
    ChatTextMessageLeftCell();

    void configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                   platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                   const ChatRowComponents& rowComponents);

    std::shared_ptr<platform::ui::View> messageBackgroundView;
    std::shared_ptr<platform::ui::Label> messageLabel;
    std::shared_ptr<platform::ui::Label> usernameLabel;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::Label> timeLabel;

protected:
    RowParts parts() const override;
    bool outgoing() const override { return false; }
    platform::ui::Size contentSize(double maxWidth) const override;
};

}  // namespace tandivo::chat
