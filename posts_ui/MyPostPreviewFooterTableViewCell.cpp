/*
 * Shows a post's comment, like and view counters in one row and lets the member like or unlike the
 * post. setPost fills the row from the post and from what the posts manager says about liked and
 * opened. A tap runs toggleLike, which asks the manager for the write and shows the new state at
 * once through setPost; a write that fails raises an alert and has refillFromStore bring back the
 * stored post. fill_ ties that late refill to the post on show, so it cannot overwrite another one
 * the cell has moved on to.
 */
#include "posts_ui/MyPostPreviewFooterTableViewCell.h"

#include <algorithm>
#include <initializer_list>

#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "posts/MyTD_Posts_Manager.h"
#include "posts_ui/PostCounterViews.h"
#include "shell/ConnectionAlert.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kIconSide = 20;
constexpr double kLabelWidth = 56;
constexpr double kMargin = 10;

std::shared_ptr<platform::ui::Button> likeButton(const std::string& identifier, const std::string& picture) {
    auto button = std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom);
    button->setIdentifier(identifier);
    button->setImage(ImageResources::imageNamed(picture));
    return button;
}

}  // namespace

// All the views are created once and stay in the cell. The two hearts and the two view marks are
// pairs of which setPost hides one, so layoutSubviews can give both of a pair the same frame.
MyPostPreviewFooterTableViewCell::MyPostPreviewFooterTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    commentsLabel_ = postCounterLabel("commentsLabel");
    likesLabel_ = postCounterLabel("likesLabel");
    visualizationsLabel_ = postCounterLabel("visualizationsLabel");
    iconComments_ = postCounterMark("iconComments", "post_comments.png");
    iconVisualizationNo_ = postCounterMark("iconVisualizationNo", "post_seen_no.png");
    iconVisualizationYes_ = postCounterMark("iconVisualizationYes", "post_seen_yes.png");
    buttonLikeNo_ = likeButton("buttonLikeNo", "post_like_no.png");
    buttonLikeYes_ = likeButton("buttonLikeYes", "post_like_yes.png");
    // The buttons live inside the cell, so their actions never outlive it.
    buttonLikeNo_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { onClick_LikeNo(); });
    buttonLikeYes_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { onClick_LikeYes(); });
    const std::initializer_list<std::shared_ptr<platform::ui::View>> views = {
        iconComments_,        commentsLabel_, buttonLikeNo_, buttonLikeYes_, likesLabel_, iconVisualizationNo_,
        iconVisualizationYes_, visualizationsLabel_};
    for (const auto& view : views) contentView()->addSubview(view);
}

void MyPostPreviewFooterTableViewCell::setPost(const MyTD_Post& post) {
    platform::assertMainQueue("MyPostPreviewFooterTableViewCell::setPost");
    // The same post again (a like's answer, a reload) keeps a pending write's answer.
    if (!post_ || post_->details.postId != post.details.postId) fill_.begin();
    // Replaced only after the comparison above, which needs the id of the post shown before.
    post_ = post;
    commentsLabel_->setText(postCounterText(post.counters.counter_messages_sent));
    likesLabel_->setText(postCounterText(post.counters.counter_likes));
    visualizationsLabel_->setText(postCounterText(post.counters.counter_visualizations));
    const auto posts = MyTandivo::dataManager().postsManager();
    // Without a posts manager the post counts as neither liked nor opened.
    const bool liked = posts && posts->isLike(post.details.postId);
    const bool opened = posts && posts->isVisualized(post.details.postId);
    buttonLikeNo_->setHidden(liked);
    buttonLikeYes_->setHidden(!liked);
    iconVisualizationNo_->setHidden(opened);
    iconVisualizationYes_->setHidden(!opened);
}

void MyPostPreviewFooterTableViewCell::onClick_LikeNo() { toggleLike(true); }

void MyPostPreviewFooterTableViewCell::onClick_LikeYes() { toggleLike(false); }

void MyPostPreviewFooterTableViewCell::toggleLike(bool like) {
    const auto posts = MyTandivo::dataManager().postsManager();
    // Before the first setPost there is no post to like, so a tap does nothing.
    if (!posts || !post_) return;
    auto self = std::static_pointer_cast<MyPostPreviewFooterTableViewCell>(shared_from_this());
    // Taken before the write, so it belongs to the post shown at the tap. A later setPost with
    // another post id calls fill_.begin, which retires it.
    auto refill = fill_.later(self, [](MyPostPreviewFooterTableViewCell& cell) { cell.refillFromStore(); });
    // The alert shows whether or not the cell still shows the post; the footer only while it does.
    auto written = [refill](const std::optional<platform::Error>& error) {
        if (!error) return;
        // Queued on its own, outside refill, so that it does not depend on what the cell shows by
        // then.
        platform::Device::current().mainQueue().async([] {
            showConnectionAlert();
        });
        refill();
    };
    // A copy, because post_ can be replaced by a refill or by setPost.
    const std::string postId = post_->details.postId;
    auto answered = like ? posts->setLike(postId, written) : posts->setNotLike(postId, written);
    // With no post in answer the footer keeps its count and heart as they were.
    if (!answered) return;
    // The answer moves the stored count, which a like never changes: from it an unlike after a like would
    // show one less than before. The count moves from what the footer shows instead.
    answered->counters.counter_likes = std::max<int64_t>(0, post_->counters.counter_likes + (like ? 1 : -1));
    // The id is unchanged, so fill_ goes on and a failed write can still refill. post_ now holds
    // the shown count: from 5, a like shows 6 and an unlike after it 5 again, while an unlike at 0
    // stays at 0.
    setPost(*answered);
}

void MyPostPreviewFooterTableViewCell::refillFromStore() {
    const auto posts = MyTandivo::dataManager().postsManager();
    if (!posts || !post_) return;
    // Replaces the count toggleLike worked out by the stored one, and setPost asks again which
    // heart to show. If no post is stored, the footer stays as it is.
    if (const auto stored = posts->getPost(post_->details.postId, nullptr)) setPost(*stored);
}

void MyPostPreviewFooterTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double height = contentView()->bounds().height();
    const double iconTop = (height - kIconSide) / 2;
    const double buttonSide = height;
    // x runs from left to right, and each view moves it on by its own width. At a height of 40 the
    // comment mark starts at 10, its label at 34, the heart at 90, the likes label at 130, the
    // view mark at 186 and its label at 210, ending at 266.
    double x = kMargin;
    iconComments_->setFrame({x, iconTop, kIconSide, kIconSide});
    x += kIconSide + 4;
    commentsLabel_->setFrame({x, 0, kLabelWidth, height});
    x += kLabelWidth;
    // The whole row's height to tap, the heart the size of the other marks.
    const double heartInset = std::max(0.0, (buttonSide - kIconSide) / 2);
    // At a height of 40 the insets are 10 on each side, which leaves 20 for the heart. In a row
    // lower than 20 the inset stops at 0 instead of turning negative.
    for (const auto& button : {buttonLikeNo_, buttonLikeYes_}) {
        button->setFrame({x, 0, buttonSide, buttonSide});
        button->setContentInsets({heartInset, heartInset, heartInset, heartInset});
    }
    x += buttonSide;
    likesLabel_->setFrame({x, 0, kLabelWidth, height});
    x += kLabelWidth;
    iconVisualizationNo_->setFrame({x, iconTop, kIconSide, kIconSide});
    iconVisualizationYes_->setFrame({x, iconTop, kIconSide, kIconSide});
    x += kIconSide + 4;
    visualizationsLabel_->setFrame({x, 0, kLabelWidth, height});
}

}  // namespace tandivo
