/*
 * The outgoing counterpart of the left text cell: it fills its label through the same
 * configureText, and differs in its colours, its status marks and the missing sender's name.
 */
#include "chat_engine_ui/ChatTextMessageRightCell.h"

#include "chat_engine_ui/ChatStyles.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

ChatTextMessageRightCell::ChatTextMessageRightCell() : messageLabel(makeMessageLabel()) {
    // This row shows text only, so its image view is hidden from the start.
    messageImageView->setHidden(true);
}

void ChatTextMessageRightCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                         platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                         const ChatRowComponents& rowComponents) {
    // At 0.8 opacity the time stands back a little from the message, whose colour in ChatStyles is
    // full white.
    timeLabel->setTextColor(platform::ui::Color::white().withAlpha(0.8));
    configureText(*messageBackgroundView, *messageLabel, message, messages, indexPath.row, viewController,
                  rowComponents);
}

std::optional<platform::ui::Color> ChatTextMessageRightCell::statusMarksColor() const {
    return ChatStyles::sharedInstance().ballonRightTextColor;
}

ChatMessageCell::RowParts ChatTextMessageRightCell::parts() const {
    // The second place is the sender's name, which an outgoing row leaves null; the last one is
    // its status image.
    return {dateLabel.get(), nullptr, messageBackgroundView.get(), messageLabel.get(), timeLabel.get(), statusImageView.get()};
}

platform::ui::Size ChatTextMessageRightCell::contentSize(double maxWidth) const {
    return messageLabel->sizeThatFits({maxWidth, 0});
}

}  // namespace tandivo::chat
