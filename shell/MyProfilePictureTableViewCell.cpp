#include "shell/MyProfilePictureTableViewCell.h"

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {
namespace {
constexpr double kSide = 80;
constexpr double kMargin = 16;
}  // namespace

MyProfilePictureTableViewCell::MyProfilePictureTableViewCell() {
    picture_ = std::make_shared<platform::ui::ImageView>();
    picture_->setIdentifier("imageView");
    picture_->setContentMode(platform::ui::ContentMode::AspectFill);
    label_ = std::make_shared<platform::ui::Label>();
    label_->setIdentifier("label");
    label_->setNumberOfLines(0);
    label_->setLineBreak(platform::ui::LineBreak::WordWrap);
    contentView()->addSubview(picture_);
    contentView()->addSubview(label_);
}

void MyProfilePictureTableViewCell::setImage(const platform::media::Image& image) {
    picture_->setImage(image);
    picture_->setCornerRadius(kSide / 2);
    picture_->setClipsToBounds(true);
}

platform::ui::Size MyProfilePictureTableViewCell::sizeThatFits(platform::ui::Size size) const {
    return {size.width > 0 ? size.width : frame().width(), kHeight};
}

void MyProfilePictureTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const platform::ui::Rect content = contentView()->frame();
    picture_->setFrame({kMargin, (content.height() - kSide) / 2, kSide, kSide});
    const double labelX = kMargin * 2 + kSide;
    label_->setFrame({labelX, 0, std::max(0.0, content.width() - labelX - kMargin), content.height()});
}

}  // namespace tandivo
