/*
 * Stacks a picture over a one-line caption strip in a row of fixed height. Bytes are decoded on
 * the spot and handed to the image view, while a media record goes through the same two setters as
 * direct callers use. Layout derives both frames from the content view's current size.
 */
#include "shell/ImageCenteredNoButtonTableViewCell.h"

#include "core/MyTD_Media.h"
#include "platform/foundation/log.h"
#include "platform/media/image.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {
namespace {
constexpr double kCaptionHeight = 30;
constexpr double kMargin = 8;
}  // namespace

ImageCenteredNoButtonTableViewCell::ImageCenteredNoButtonTableViewCell() {
    imageV_ = std::make_shared<platform::ui::ImageView>();
    imageV_->setIdentifier("imageV");
    imageV_->setContentMode(platform::ui::ContentMode::AspectFit);
    caption_ = std::make_shared<platform::ui::Label>();
    caption_->setIdentifier("labelCaption");
    caption_->setAlignment(platform::ui::TextAlignment::Center);
    contentView()->addSubview(imageV_);
    contentView()->addSubview(caption_);
}

void ImageCenteredNoButtonTableViewCell::setImageFromData(const platform::Bytes& data) {
    auto image = platform::media::Image::decode(data);
    // A failed decode is only logged: the result still goes to the image view, so a row filled
    // before does not keep its former picture.
    if (!image.ok()) platform::systemLog("ImageCenteredNoButtonTableViewCell: bytes that are no picture");
    imageV_->setImage(image.value);
}

void ImageCenteredNoButtonTableViewCell::setLabel(const std::string& text) { caption_->setText(text); }

void ImageCenteredNoButtonTableViewCell::setMedia(const MyTD_Media& media) {
    if (!media.thumbnail_data || media.thumbnail_data->empty()) return;
    setImageFromData(*media.thumbnail_data);
    // A record without a caption clears the label, so a refilled row cannot show the previous
    // record's text.
    setLabel(media.caption.value_or(""));
}

platform::ui::Size ImageCenteredNoButtonTableViewCell::sizeThatFits(platform::ui::Size size) const {
    // Without a proposed width the current one is kept; the height ignores the proposal.
    return {size.width > 0 ? size.width : frame().width(), kHeight};
}

void ImageCenteredNoButtonTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    // With a content view of 320 by 240 the picture gets 304 by 194 at (8, 8) and ends at 202,
    // exactly where the caption starts; the caption ends at 232, leaving the margin below.
    imageV_->setFrame(
        {kMargin, kMargin, content.width() - 2 * kMargin, content.height() - kCaptionHeight - 2 * kMargin});
    caption_->setFrame({kMargin, content.height() - kCaptionHeight - kMargin, content.width() - 2 * kMargin,
                        kCaptionHeight});
}

}  // namespace tandivo
