/*
 * Supplies the views of an incoming text row and leaves the common work to ChatMessageCell:
 * configure() passes balloon and label on to configureText, while parts() and contentSize() answer
 * for this kind of row.
 */
#include "chat_engine_ui/ChatTextMessageLeftCell.h"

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
    configureText(*messageBackgroundView, *messageLabel, message, messages, indexPath.row, viewController,
                  rowComponents);
}

ChatMessageCell::RowParts ChatTextMessageLeftCell::parts() const {
    // The pointers are borrowed from the members, which keep the views alive. The last place,
    // where the outgoing cell gives its status image, is null here.
    return {dateLabel.get(), usernameLabel.get(), messageBackgroundView.get(), messageLabel.get(), timeLabel.get(), nullptr};
}

platform::ui::Size ChatTextMessageLeftCell::contentSize(double maxWidth) const {
    return messageLabel->sizeThatFits({maxWidth, 0});
}

}  // namespace tandivo::chat
