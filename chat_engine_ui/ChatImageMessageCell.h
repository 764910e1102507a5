#pragma once
// What both image message rows share: the balloon around the picture sized by computeImageSize, the day
// header, time and status, and the picture taken from the image cache or, off the main queue, from the
// message's file scaled to its size. Subclasses pick the side; main queue only.
#include <functional>
#include <memory>
#include <vector>

#include "chat_engine_ui/ChatMessageCell.h"
#include "platform/ui/index_path.h"

namespace platform::media {
class Image;
}
namespace platform::ui {
class ImageView;
}

namespace tandivo::chat {

class ChatImageCache;

class ChatImageMessageCell : public ChatMessageCell {
public:
    using ImagePtr = std::shared_ptr<const platform::media::Image>;
    // Called on the main queue with the picture read from the message's file, or nullptr without one.
    using Completion = std::function<void(ImagePtr image)>;

    ChatImageMessageCell();

    // With a cached picture the view shows it and completion is not called; otherwise the view is emptied
    // and the file is read in the background.
    void configure(const ChatMessage& message, const std::vector<ChatMessage>& messages,
                   platform::ui::IndexPath indexPath, ChatMessagesTVC& viewController,
                   const ChatRowComponents& rowComponents, ChatImageCache& imageCache, Completion completion);

    std::shared_ptr<platform::ui::View> messageBackgroundView;
    std::shared_ptr<platform::ui::ImageView> messageImageView;
    std::shared_ptr<platform::ui::Label> dateLabel;
    std::shared_ptr<platform::ui::ImageView> statusImageView;
    std::shared_ptr<platform::ui::Label> timeLabel;
    platform::ui::Size imageSize;  // the image view's size constraints

protected:
    platform::ui::Size contentSize(double maxWidth) const override;
};

}  // namespace tandivo::chat
