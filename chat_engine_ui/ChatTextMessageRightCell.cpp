#include "chat_engine_ui/ChatTextMessageRightCell.h"

#include "chat_engine_ui/ChatStyles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

ChatTextMessageRightCell::ChatTextMessageRightCell() : messageLabel(makeMessageLabel()) {
    messageImageView->setHidden(true);
}

void ChatTextMessageRightCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                         platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                         const ChatRowComponents& rowComponents) {
    const ChatStyles& styles = ChatStyles::sharedInstance();
    messageBackgroundView->setBackgroundColor(styles.ballonRightBackgroundColor);
    attachRecognizers(*messageLabel, viewController);
    messageLabel->setFont(styles.ballonFont);
    messageLabel->setTextColor(styles.ballonRightTextColor);
    attributedString(*messageLabel, message, rowComponents);
    timeLabel->setTextColor(platform::ui::Color::white().withAlpha(0.8));
    configureCommon(message, messages, indexPath.row);
}

ChatMessageCell::RowParts ChatTextMessageRightCell::parts() const {
    return {dateLabel.get(), nullptr, messageBackgroundView.get(), messageLabel.get(), timeLabel.get(), statusImageView.get()};
}

platform::ui::Size ChatTextMessageRightCell::contentSize(double maxWidth) const {
    return messageLabel->sizeThatFits({maxWidth, 0});
}

}  // namespace tandivo::chat
