/*
 * Adds the sender's name to the shared image row and leaves the status view out of it. The base
 * configure does the filling and finds the name label through parts().
 */
#include "chat_engine_ui/ChatImageMessageLeftCell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

ChatImageMessageLeftCell::ChatImageMessageLeftCell() : usernameLabel(makeUsernameLabel()) {
    // An incoming picture carries no delivery mark.
    statusImageView->setHidden(true);
}

void ChatImageMessageLeftCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                         platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                         const ChatRowComponents& rowComponents, ChatImageCache& imageCache,
                                         Completion completion) {
    ChatImageMessageCell::configure(message, messages, indexPath, viewController, rowComponents, imageCache,
                                    std::move(completion));
    usernameLabel->setText(displayUserOfMessage(message));
}

ChatMessageCell::RowParts ChatImageMessageLeftCell::parts() const {
    // The null in the last place keeps configureCommon from setting a status icon and lets
    // layoutRow give the time label the balloon's full inner width.
    return {dateLabel.get(), usernameLabel.get(), messageBackgroundView.get(), messageImageView.get(), timeLabel.get(), nullptr};
}

}  // namespace tandivo::chat
