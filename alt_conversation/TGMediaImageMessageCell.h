#pragma once
// The cell of a picture bubble: the bubble picture, the caption, the thumbnail (fetched for the message
// shown, empty until it comes), the sender line, the time and the delivery mark. A tap anywhere on the
// bubble opens the picture, a long press the message's options. Made and reused by the chat base's list;
// main queue.
#include <memory>

#include "alt_conversation/TGBubbleMessageCell.h"
#include "platform/ui/button.h"

namespace tandivo {

class TGMediaImageMessageCell : public TGBubbleMessageCell {
public:
    static constexpr const char* reuseIdentifier = "TGMediaImageMessageCell";

    TGMediaImageMessageCell();

    const std::shared_ptr<platform::ui::RichLabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<platform::ui::ImageView>& thumbnailImageView() const { return thumbnailImageView_; }
    const std::shared_ptr<platform::ui::Button>& messageButton() const { return messageButton_; }

    // Asks the screen to open the message's picture.
    void openMedia();

    void setLayout(std::shared_ptr<platform::ui::ChatCellLayout> layout) override;
    std::string kindName() const override { return "TGMediaImageMessageCell"; }

private:
    void requestThumbnail(const MyTD_Message& message);

    std::shared_ptr<platform::ui::RichLabel> textLabel_;
    std::shared_ptr<platform::ui::ImageView> thumbnailImageView_;
    std::shared_ptr<platform::ui::Button> messageButton_;
};

}  // namespace tandivo
