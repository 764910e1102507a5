#pragma once
// An information message (a group change): the text in a pale box, its links coloured but inert (the row
// has no recognisers). Made by the message table ("CellMessageInfo"); main queue only.
#include "chat_engine_ui/ChatMessageCell.h"
#include "platform/ui/index_path.h"

namespace tandivo::chat {

class ChatInfoMessageCell : public ChatMessageCell {
public:
    ChatInfoMessageCell();

    void configure(const ChatMessage& message, platform::ui::IndexPath indexPath, const ChatRowComponents& rowComponents);

    std::shared_ptr<platform::ui::View> messageBackgroundView;
    std::shared_ptr<platform::ui::Label> messageLabel;

protected:
    RowParts parts() const override;
    bool outgoing() const override { return false; }
    platform::ui::Size contentSize(double maxWidth) const override;
};

}  // namespace tandivo::chat
