#pragma once
// The image, video and document message cells of the three directions: the thumbnail at its display size
// (a placeholder of that size until the picture comes), the caption, and the badge with the file size while
// the file is not on the Device; video cells also show the play mark. A tap on the thumbnail asks the screen
// that filled the cell to open the message's medium. That screen is kept weakly (it owns the table that
// owns the cell). Made by the conversation screen's table registrations; main queue only, though a
// thumbnail may come from any queue.
#include <memory>

#include "messaging_ui/MyMessageBaseCell.h"

namespace tandivo {

class MyConversationChatViewController;

class MyMessageMediaCell : public MyMessageBaseCell {
public:
    enum class Kind { Image, Video, Document };

    // The sides a thumbnail of width × height shows at, between the lower and upper limits and with its
    // ratio kept (a very wide or tall one may end below the lower limit). A side of 0, below 0 or not a
    // number has no ratio: lower × lower.
    static platform::ui::Size thumbnailDisplaySize(double width, double height, double lower, double upper);

    void setMessage(const MyTD_Message& message, const std::shared_ptr<MyConversationChatViewController>& chat);
    // The screen that filled the cell, while it lives.
    std::shared_ptr<MyConversationChatViewController> chatController() const { return chatController_.lock(); }
    Kind kind() const { return kind_; }

    // Sizes the thumbnail, shows the placeholder and asks for the picture.
    void loadThumbnail();
    // The badge and the download and play marks, by whether the file is on the Device.
    void updateVideoIcons();
    // The thumbnail's tap: the screen opens the message's medium; nothing once the screen is gone.
    void onClick_Thumbnail();

    std::shared_ptr<platform::ui::ImageView> thumbnail() const { return thumbnail_; }
    std::shared_ptr<platform::ui::ActivityIndicator> thumbnailLoading() const { return thumbnailLoading_; }
    std::shared_ptr<platform::ui::ImageView> downloadIcon() const { return downloadIcon_; }
    std::shared_ptr<platform::ui::Label> downloadInfo() const { return downloadInfo_; }
    // nullptr but on video cells.
    std::shared_ptr<platform::ui::ImageView> playIcon() const { return playIcon_; }

    void layoutSubviews() override;

protected:
    MyMessageMediaCell(Direction direction, Kind kind);

    // The thumbnail's size, widened when the size badge is wider than a small thumbnail (a document page).
    platform::ui::Size attachmentSize() const override;
    void placeAttachment(platform::ui::Rect frame) override;

private:
    // The badge's width for its text and the spaces around it.
    double badgeWidth() const;
    // Shows picture (or, with none, only stops the spinner) when the cell still shows messageId.
    void showThumbnail(const std::string& messageId, const std::optional<platform::media::Image>& picture);

    Kind kind_;
    std::weak_ptr<MyConversationChatViewController> chatController_;
    platform::ui::Size thumbnailSize_;
    std::shared_ptr<platform::ui::View> thumbnailArea_;
    std::shared_ptr<platform::ui::ImageView> thumbnail_;
    std::shared_ptr<platform::ui::ActivityIndicator> thumbnailLoading_;
    std::shared_ptr<platform::ui::ImageView> downloadIcon_;
    std::shared_ptr<platform::ui::Label> downloadInfo_;
    std::shared_ptr<platform::ui::ImageView> playIcon_;
};

}  // namespace tandivo
