/*
 * Fills an image row in two stages: labels, recognisers and picture size at once, then the picture
 * from the cache or from a file read on a global queue. A picture read from the file is not put
 * into the view here but handed to the completion, which runs on the main queue after configure
 * has returned.
 */
#include "chat_engine_ui/ChatImageMessageCell.h"

#include "chat_engine/ChatImageCache.h"
#include "chat_engine/ChatImageUtil.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo::chat {

// Each maker adds its view to the content view, and the members are built in the header's order,
// so the balloon goes in before the picture that lies over it.
ChatImageMessageCell::ChatImageMessageCell()
    : messageBackgroundView(makeBalloon()),
      messageImageView(makeMessageImageView()),
      dateLabel(makeDateLabel()),
      statusImageView(makeStatusImageView()),
      timeLabel(makeTimeLabel()) {}

void ChatImageMessageCell::configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                                     platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                                     const ChatRowComponents&, ChatImageCache& imageCache, Completion completion) {
    configureCommon(message, messages, indexPath.row);
    attachRecognizers(*messageImageView, viewController);
    imageSize = computeImageSize(message);
    const auto cached = imageCache.getImage(message.messageId.value_or(""));
    if (cached && cached->image) {
        messageImageView->setImage(std::optional<platform::media::Image>(*cached->image));
        return;
    }
    messageImageView->setImage(std::nullopt);
    const ChatImageSize size{static_cast<float>(imageSize.width), static_cast<float>(imageSize.height)};
    // Files are never read on the main queue.
    platform::Device::current().world().globalQueue(platform::Priority::Default).async([message, size, completion] {
        // The block holds copies and nothing of the cell, so the row may be reused while the file
        // is read. The picture stays null if the file is missing, unreadable or cannot be scaled.
        ImagePtr image;
        if (message.imageExistsInMediaFolder()) {
            auto read = message.imageFromMediaFolder();
            if (read.ok()) {
                auto scaled = ChatImageUtil::scaleImage(*read.value, size);
                if (scaled.ok()) image = std::make_shared<const platform::media::Image>(std::move(*scaled.value));
            }
        }
        platform::Device::current().mainQueue().async([completion, image] {
            if (completion) completion(image);
        });
    });
}

platform::ui::Size ChatImageMessageCell::contentSize(double maxWidth) const {
    // Only the width gives way in a narrow row; the height stays as computed.
    return {std::min(maxWidth, imageSize.width), imageSize.height};
}

}  // namespace tandivo::chat
