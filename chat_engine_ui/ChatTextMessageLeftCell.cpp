#include "chat_engine_ui/ChatTextMessageLeftCell.h"

#include "chat_engine_ui/ChatStyles.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

ChatTextMessageLeftCell::ChatTextMessageLeftCell()
    : messageBackgroundView(makeBalloon()),
      messageLabel(makeMessageLabel()),
      usernameLabel(makeUsernameLabel()),
      dateLabel(makeDateLabel()),
      timeLabel(makeTimeLabel()) {}

void ChatTextMessageLeftCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                        platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                        const ChatRowComponents& rowComponents) {
    const ChatStyles& styles = ChatStyles::sharedInstance();
    messageBackgroundView->setBackgroundColor(styles.ballonLeftBackgroundColor);
    attachRecognizers(*messageLabel, viewController);
    messageLabel->setFont(styles.ballonFont);
    messageLabel->setTextColor(styles.ballonLeftTextColor);
    attributedString(*messageLabel, message, rowComponents);
    configureCommon(message, messages, indexPath.row);
}

ChatMessageCell::RowParts ChatTextMessageLeftCell::parts() const {
    return {dateLabel.get(), usernameLabel.get(), messageBackgroundView.get(), messageLabel.get(), timeLabel.get(), nullptr};
}

platform::ui::Size ChatTextMessageLeftCell::contentSize(double maxWidth) const {
    return messageLabel->sizeThatFits({maxWidth, 0});
}

}  // namespace tandivo::chat
