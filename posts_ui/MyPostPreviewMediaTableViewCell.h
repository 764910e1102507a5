#pragma once
// The picture row of a post: an attachment's thumbnail with its caption (a placeholder picture with a
// spinner while the thumbnail loads, the placeholder alone when it cannot be had), and the play, download
// and size marks its cache record calls for (a list shows the play mark of a video even when its file is not
// downloaded). The button over the picture stays hidden in lists; on a post's own page it shows and asks
// the page, held weakly, to open the attachment. Registered under kReuseIdentifier by the lists of posts
// and the post's page; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Post_Main_Media.h"
#include "posts_ui/PostCellFill.h"

namespace platform::ui {
class ActivityIndicator;
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyPostDetailsViewController;

class MyPostPreviewMediaTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellMediaIdentifier";

    MyPostPreviewMediaTableViewCell();

    const std::optional<MyTD_Post_Main_Media>& media() const { return media_; }
    // The picture (the outlet "imageView"; the cell's own standard image view stays unused).
    std::shared_ptr<platform::ui::ImageView> mediaImageView() const { return imageView_; }
    // Turns while the thumbnail is on its way.
    std::shared_ptr<platform::ui::ActivityIndicator> thumbnailLoading() const { return thumbnailLoading_; }
    std::shared_ptr<platform::ui::Label> caption() const { return caption_; }
    // The dark band the caption lies on; hidden with no caption.
    std::shared_ptr<platform::ui::View> captionBand() const { return captionBand_; }
    std::shared_ptr<platform::ui::ImageView> playIcon() const { return playIcon_; }
    std::shared_ptr<platform::ui::Button> buttonOpenMedia() const { return buttonOpenMedia_; }
    std::shared_ptr<platform::ui::Label> downloadInfo() const { return downloadInfo_; }
    std::shared_ptr<platform::ui::ImageView> downloadIcon() const { return downloadIcon_; }
    const PostCellFill& fill() const { return fill_; }

    // Shows media of postId: its thumbnail when it comes, its caption, and with isPreview the marks a
    // list shows.
    void setMedia(const MyTD_Post_Main_Media& media, const std::string& postId, bool isPreview);
    // The same, then the open button shown: its tap asks page to open the attachment.
    void setMedia(const MyTD_Post_Main_Media& media, const std::string& postId, bool isPreview,
                  std::weak_ptr<MyPostDetailsViewController> page);
    void onClick_media();

    void layoutSubviews() override;
    std::string kindName() const override { return "MyPostPreviewMediaTableViewCell"; }

private:
    std::optional<MyTD_Post_Main_Media> media_;
    std::weak_ptr<MyPostDetailsViewController> vc_;
    // The thumbnail's answer for the fill under way: the picture, or the placeholder kept.
    void showThumbnail(const std::optional<platform::media::Image>& image);

    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::ActivityIndicator> thumbnailLoading_;
    std::shared_ptr<platform::ui::View> captionBand_;
    std::shared_ptr<platform::ui::Label> caption_;
    std::shared_ptr<platform::ui::ImageView> playIcon_;
    std::shared_ptr<platform::ui::Button> buttonOpenMedia_;
    std::shared_ptr<platform::ui::Label> downloadInfo_;
    std::shared_ptr<platform::ui::ImageView> downloadIcon_;
    PostCellFill fill_;
};

}  // namespace tandivo
