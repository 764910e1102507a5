#include "shell/MyLateralMenuMainTableViewCell.h"

#include "core/MyUtils.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace tandivo {
namespace {

constexpr double kBadgeRightMargin = 40;  // clear of the disclosure indicator

}  // namespace

MyLateralMenuMainTableViewCell::MyLateralMenuMainTableViewCell() {
    unreadLabel_ = std::make_shared<platform::ui::Label>();
    unreadLabel_->setIdentifier("unreadLabel");
    unreadLabel_->setAlignment(platform::ui::TextAlignment::Center);
    unreadLabel_->setTextColor(platform::ui::Color::white());
    unreadLabel_->setBackgroundColor(MyUtils::colorFromHexString("#74BD91"));
    unreadLabel_->setFont(platform::ui::Font::boldSystem(13));
    unreadLabel_->setFrame({0, 0, kBadgeSide, kBadgeSide});
    unreadLabel_->setHidden(true);
    contentView()->addSubview(unreadLabel_);
}

void MyLateralMenuMainTableViewCell::setMyText(const std::string& text) { myTextLabel()->setText(text); }

void MyLateralMenuMainTableViewCell::setIcon(std::optional<platform::media::Image> image) {
    iconImageView()->setImage(std::move(image));
}

void MyLateralMenuMainTableViewCell::setUnreadNum(int64_t number) {
    if (number <= 0) {
        unreadLabel_->setHidden(true);
        return;
    }
    unreadLabel_->setHidden(false);
    unreadLabel_->setText(std::to_string(number));
    unreadLabel_->setClipsToBounds(true);
    unreadLabel_->setCornerRadius(unreadLabel_->frame().width() / 2);
}

void MyLateralMenuMainTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    unreadLabel_->setFrame({bounds.width() - kBadgeRightMargin - kBadgeSide, (bounds.height() - kBadgeSide) / 2,
                            kBadgeSide, kBadgeSide});
}

}  // namespace tandivo
