#pragma once
// A row of the conversation media list: the message's thumbnail, sender, date and caption, and either the
// play mark (a video on the device) or the download mark with the file size. Registered by the list under
// kReuseIdentifier; main queue only.
#include <memory>
#include <optional>

#include "conversations/MyTD_Message.h"
#include "platform/ui/table_view_cell.h"
#include "posts_ui/PostCellFill.h"

namespace platform::ui {
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyChatMediaTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "identifierMediaCell";
    static constexpr double kHeight = 100;

    MyChatMediaTableViewCell();

    // Fills the row from message; none hides the picture and the play mark.
    void setMessages(const std::optional<MyTD_Message>& message);

    const std::optional<MyTD_Message>& message() const { return message_; }
    std::shared_ptr<platform::ui::ImageView> thumbnail() const { return thumbnail_; }
    std::shared_ptr<platform::ui::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::ui::Label> senderLabel() const { return senderLabel_; }
    std::shared_ptr<platform::ui::Label> captionLabel() const { return captionLabel_; }
    std::shared_ptr<platform::ui::ImageView> playIcon() const { return playIcon_; }
    std::shared_ptr<platform::ui::ImageView> downloadIcon() const { return downloadIcon_; }
    std::shared_ptr<platform::ui::Label> downloadInfo() const { return downloadInfo_; }
    const PostCellFill& fill() const { return fill_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "MyChatMediaTableViewCell"; }

private:
    std::optional<MyTD_Message> message_;
    std::shared_ptr<platform::ui::ImageView> thumbnail_;
    std::shared_ptr<platform::ui::Label> dateLabel_;
    std::shared_ptr<platform::ui::Label> senderLabel_;
    std::shared_ptr<platform::ui::Label> captionLabel_;
    std::shared_ptr<platform::ui::ImageView> playIcon_;
    std::shared_ptr<platform::ui::ImageView> downloadIcon_;
    std::shared_ptr<platform::ui::Label> downloadInfo_;
    PostCellFill fill_;
};

}  // namespace tandivo
