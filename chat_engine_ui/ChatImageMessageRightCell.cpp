/*
 * Adds the delivery mark to the shared image row, which has no name label on this side.
 */
#include "chat_engine_ui/ChatImageMessageRightCell.h"

#include "platform/ui/image_view.h"

namespace tandivo::chat {

void ChatImageMessageRightCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                          platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                          const ChatRowComponents& rowComponents, ChatImageCache& imageCache,
                                          Completion completion) {
    ChatImageMessageCell::configure(message, messages, indexPath, viewController, rowComponents, imageCache,
                                    std::move(completion));
    // Must follow the base configure: configureCommon has by then set this same view with the
    // colour from statusMarksColor(), and this call, which passes no colour, has the last word on
    // the icon.
    setStatusImage(message, *statusImageView);
}

ChatMessageCell::RowParts ChatImageMessageRightCell::parts() const {
    return {dateLabel.get(), nullptr, messageBackgroundView.get(), messageImageView.get(), timeLabel.get(), statusImageView.get()};
}

}  // namespace tandivo::chat
