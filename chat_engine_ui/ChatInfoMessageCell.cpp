#include "chat_engine_ui/ChatInfoMessageCell.h"

#include "platform/ui/label.h"

namespace tandivo::chat {

ChatInfoMessageCell::ChatInfoMessageCell() : messageBackgroundView(makeBalloon()), messageLabel(makeMessageLabel()) {
    messageLabel->setFont(platform::ui::Font::italicSystem(14));
    messageLabel->setTextColor(platform::ui::Color::darkGray());
    messageBackgroundView->setBackgroundColor(platform::ui::Color::rgb(0xFFF6D5));
}

void ChatInfoMessageCell::configure(const ChatMessage& message, platform::ui::IndexPath,
                                    const ChatRowComponents& rowComponents) {
    shownMessageId_ = message.messageId.value_or("");
    // No shadow: the one meant for the row belongs to a layer that clips to its bounds, which shows none of
    // it; cast by the balloon it would fall as a dark slab over the next row.
    messageBackgroundView->setClipsToBounds(true);
    attributedString(*messageLabel, message, rowComponents);
    setNeedsLayout();
}

ChatMessageCell::RowParts ChatInfoMessageCell::parts() const {
    return {nullptr, nullptr, messageBackgroundView.get(), messageLabel.get(), nullptr, nullptr};
}

platform::ui::Size ChatInfoMessageCell::contentSize(double maxWidth) const {
    return messageLabel->sizeThatFits({maxWidth, 0});
}

}  // namespace tandivo::chat
