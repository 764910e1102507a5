/*
 * Builds the picture row once in the constructor and refills it on each setMedia. A fill first
 * wipes what the former attachment left, then asks the media for its thumbnail; the answer comes
 * back through fill_ to showThumbnail, which swaps the placeholder for the picture. The caption
 * and the marks are set at once, from the media and its cache record. The overload with a page
 * runs the plain one first and only then shows the open button, whose tap goes through
 * onClick_media to the page.
 */
#include "posts_ui/MyPostPreviewMediaTableViewCell.h"

#include <algorithm>
#include <initializer_list>

#include "platform/foundation/format.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "posts_ui/MyPostDetailsViewController.h"
#include "shell/CellParts.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

constexpr double kIconSide = 44;
constexpr double kCaptionHeight = 24;
constexpr double kCaptionInset = 8;
constexpr double kSmallIconSide = 24;

}  // namespace

MyPostPreviewMediaTableViewCell::MyPostPreviewMediaTableViewCell() {
    setSelectionStyle(platform::ui::CellSelectionStyle::None);
    imageView_ = std::make_shared<platform::ui::ImageView>();
    imageView_->setIdentifier("imageView");
    imageView_->setContentMode(platform::ui::ContentMode::AspectFill);
    // AspectFill scales a picture until it covers the row, so its longer side can reach past the
    // frame; clipping cuts that part off.
    imageView_->setClipsToBounds(true);
    imageView_->setBackgroundColor(platform::ui::Color::rgb(0xEEEEEE));
    thumbnailLoading_ = std::make_shared<platform::ui::ActivityIndicator>();
    thumbnailLoading_->setIdentifier("thumbnailLoading");
    // The caption on a dark band across the picture, its text set in from the band's edges.
    captionBand_ = std::make_shared<platform::ui::View>();
    captionBand_->setIdentifier("captionBand");
    captionBand_->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.45});
    caption_ = std::make_shared<platform::ui::Label>();
    caption_->setIdentifier("caption");
    caption_->setFont(platform::ui::Font::system(12));
    caption_->setTextColor(platform::ui::Color::white());
    captionBand_->addSubview(caption_);
    playIcon_ = hiddenIcon("playIcon", "post_media_play.png");
    downloadIcon_ = hiddenIcon("downloadIcon", "post_media_download.png");
    downloadInfo_ = std::make_shared<platform::ui::Label>();
    downloadInfo_->setIdentifier("downloadInfo");
    downloadInfo_->setFont(platform::ui::Font::system(11));
    downloadInfo_->setTextColor(platform::ui::Color::white());
    downloadInfo_->setBackgroundColor(platform::ui::Color{0, 0, 0, 0.6});
    downloadInfo_->setHidden(true);
    // The size matches the one layoutSubviews gives. It is set here because setMedia takes the
    // corner radius from the height, 20 / 2 = 10, and may run before the first layout.
    downloadInfo_->setFrame({0, 0, 82, 20});
    buttonOpenMedia_ = std::make_shared<platform::ui::Button>(platform::ui::Button::Type::Custom);
    buttonOpenMedia_->setIdentifier("buttonOpenMedia");
    buttonOpenMedia_->setHidden(true);
    buttonOpenMedia_->addAction(platform::ui::ControlEvent::TouchUpInside, [this] { onClick_media(); });
    // The order is the drawing order, back to front: the marks lie on the picture, and the button
    // comes last so that it covers them all and takes the tap.
    const std::initializer_list<std::shared_ptr<platform::ui::View>> views = {
        imageView_, thumbnailLoading_, captionBand_, playIcon_, downloadIcon_, downloadInfo_, buttonOpenMedia_};
    for (const auto& view : views) contentView()->addSubview(view);
}

void MyPostPreviewMediaTableViewCell::setMedia(const MyTD_Post_Main_Media& media, const std::string& postId,
                                               bool isPreview) {
    platform::assertMainQueue("MyPostPreviewMediaTableViewCell::setMedia");
    // Comes before fill_.later below, so that the thumbnail's callback belongs to this fill and
    // not to the one before.
    fill_.begin();
    media_ = media;
    // A cell last filled for a page must not keep that page; the overload with a page sets it
    // again after this method returns.
    vc_.reset();
    // A reused cell starts over: nothing of the attachment it showed before stays, and the placeholder
    // shows, turning, until the thumbnail answers.
    imageView_->setImage(ImageResources::imageNamed("empty_image.png"));
    // Shows the placeholder unscaled; showThumbnail goes back to AspectFill when a picture
    // arrives.
    imageView_->setContentMode(platform::ui::ContentMode::Center);
    thumbnailLoading_->startAnimating();
    playIcon_->setHidden(true);
    downloadIcon_->setHidden(true);
    downloadInfo_->setHidden(true);
    downloadInfo_->setText("");

    // Needs a cell already owned by a shared_ptr, so setMedia can't be called from the
    // constructor.
    auto self = std::static_pointer_cast<MyPostPreviewMediaTableViewCell>(shared_from_this());
    // Asked for only after the placeholder and spinner are set: an answer given at once would
    // otherwise be overwritten, with the spinner left turning.
    media.getThumbnailForPost(postId, fill_.later(self, [](MyPostPreviewMediaTableViewCell& cell, const auto& image,
                                                         const auto&) { cell.showThumbnail(image); }));
    caption_->setText(media.caption);
    captionBand_->setHidden(media.caption.empty());

    // With no cache record all the marks stay hidden, as set above. With one, a video whose file
    // is not valid gets the play mark in a list, but the download icon and size on a page.
    if (const auto record = media.getMedia(postId)) {
        if (isPreview || record->isDataValid()) {
            // An unset media_type reads as "", which is not "VIDEO", so the play mark stays
            // hidden.
            playIcon_->setHidden(record->media_type.value_or("") != "VIDEO");
        } else {
            downloadIcon_->setHidden(false);
            downloadInfo_->setHidden(false);
            // The spaces pad the text inside the rounded label: "2 MB" becomes " 2 MB  ".
            downloadInfo_->setText(platform::format(" %@  ", {media.file_size}));
            downloadInfo_->setClipsToBounds(true);
            downloadInfo_->setCornerRadius(downloadInfo_->frame().height() / 2);
        }
    }
    buttonOpenMedia_->setHidden(true);
}

void MyPostPreviewMediaTableViewCell::showThumbnail(const std::optional<platform::media::Image>& image) {
    // A failed download keeps the placeholder: the place of a picture that is not there, still.
    if (image) {
        imageView_->setImage(image);
        imageView_->setContentMode(platform::ui::ContentMode::AspectFill);
    }
    // Outside the test, so the spinner stops whether or not a picture came.
    thumbnailLoading_->stopAnimating();
}

void MyPostPreviewMediaTableViewCell::setMedia(const MyTD_Post_Main_Media& media, const std::string& postId,
                                               bool isPreview, std::weak_ptr<MyPostDetailsViewController> page) {
    // Must come first: it clears vc_ and hides the button, and would undo the two lines below.
    setMedia(media, postId, isPreview);
    vc_ = std::move(page);
    buttonOpenMedia_->setHidden(false);
}

void MyPostPreviewMediaTableViewCell::onClick_media() {
    // The lock keeps the page alive during the call; if the page is gone or nothing was set, the
    // tap does nothing.
    const auto page = vc_.lock();
    if (page && media_) page->openMedia(*media_);
}

void MyPostPreviewMediaTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    imageView_->setFrame(bounds);
    const platform::ui::Size spinner = thumbnailLoading_->sizeThatFits({});
    thumbnailLoading_->setFrame({(bounds.width() - spinner.width) / 2, (bounds.height() - spinner.height) / 2,
                                 spinner.width, spinner.height});
    buttonOpenMedia_->setFrame(bounds);
    captionBand_->setFrame({0, bounds.height() - kCaptionHeight, bounds.width(), kCaptionHeight});
    // Placed in the band's own coordinates, hence y 0. A row 10 wide would give 10 - 16 = -6,
    // which is raised to 0.
    caption_->setFrame({kCaptionInset, 0, std::max(0.0, bounds.width() - 2 * kCaptionInset),
                        kCaptionHeight});
    playIcon_->setFrame({(bounds.width() - kIconSide) / 2, (bounds.height() - kIconSide) / 2, kIconSide, kIconSide});
    downloadIcon_->setFrame({bounds.width() - kSmallIconSide - 8, 8, kSmallIconSide, kSmallIconSide});
    // Sits under the download icon with the same right edge: in a row 320 wide the icon spans 288
    // to 312 and this label 230 to 312, starting at 8 + 24 + 4 = 36 from the top.
    downloadInfo_->setFrame({bounds.width() - 90, 8 + kSmallIconSide + 4, 82, 20});
}

}  // namespace tandivo
