#include "shell/MyLateralMenuMainTableViewCell.h"

#include "core/MyUtils.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/CellParts.h"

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
    placeBadge();
}

void MyLateralMenuMainTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    placeBadge();
}

void MyLateralMenuMainTableViewCell::placeBadge() {
    const auto bounds = contentView()->bounds();
    const double width = countBadgeWidth(*unreadLabel_, kBadgeSide);
    unreadLabel_->setFrame({bounds.width() - kBadgeRightMargin - width, (bounds.height() - kBadgeSide) / 2, width,
                            kBadgeSide});
    // Half its width: a circle, or a pill round at both ends for a longer number.
    unreadLabel_->setCornerRadius(width / 2);
}

}  // namespace tandivo
