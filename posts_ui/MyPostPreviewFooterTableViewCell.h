#pragma once
// The footer row of a post: the messages, likes and openings counters as "(n)", the like toggle (like
// while not liked, unlike while liked) and whether the member has opened the post. A like or unlike shows
// at once the count the posts manager answers; a write that fails shows the connection alert and the
// footer as stored. Registered under kReuseIdentifier by the lists of posts; main queue only.
#include <memory>
#include <optional>

#include "platform/ui/table_view_cell.h"
#include "posts/MyTD_Post.h"
#include "posts_ui/PostCellFill.h"

namespace platform::ui {
class Button;
class ImageView;
class Label;
}  // namespace platform::ui

namespace tandivo {

class MyPostPreviewFooterTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "bCellFooterIdentifier";

    MyPostPreviewFooterTableViewCell();

    const std::optional<MyTD_Post>& post() const { return post_; }
    std::shared_ptr<platform::ui::Label> commentsLabel() const { return commentsLabel_; }
    std::shared_ptr<platform::ui::Label> likesLabel() const { return likesLabel_; }
    std::shared_ptr<platform::ui::Label> visualizationsLabel() const { return visualizationsLabel_; }
    std::shared_ptr<platform::ui::ImageView> iconComments() const { return iconComments_; }
    std::shared_ptr<platform::ui::Button> buttonLikeNo() const { return buttonLikeNo_; }
    std::shared_ptr<platform::ui::Button> buttonLikeYes() const { return buttonLikeYes_; }
    std::shared_ptr<platform::ui::ImageView> iconVisualizationNo() const { return iconVisualizationNo_; }
    std::shared_ptr<platform::ui::ImageView> iconVisualizationYes() const { return iconVisualizationYes_; }
    const PostCellFill& fill() const { return fill_; }

    void setPost(const MyTD_Post& post);
    void onClick_LikeNo();
    void onClick_LikeYes();

    void layoutSubviews() override;
    std::string kindName() const override { return "MyPostPreviewFooterTableViewCell"; }

private:
    // like true likes, false unlikes.
    void toggleLike(bool like);
    // After a failed write: the post as the local store holds it.
    void refillFromStore();

    std::optional<MyTD_Post> post_;
    std::shared_ptr<platform::ui::Label> commentsLabel_;
    std::shared_ptr<platform::ui::Label> likesLabel_;
    std::shared_ptr<platform::ui::Label> visualizationsLabel_;
    std::shared_ptr<platform::ui::Button> buttonLikeNo_;
    std::shared_ptr<platform::ui::Button> buttonLikeYes_;
    std::shared_ptr<platform::ui::ImageView> iconVisualizationNo_;
    std::shared_ptr<platform::ui::ImageView> iconVisualizationYes_;
    std::shared_ptr<platform::ui::ImageView> iconComments_;
    PostCellFill fill_;
};

}  // namespace tandivo
