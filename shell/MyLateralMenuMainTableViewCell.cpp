#include "shell/MyLateralMenuMainTableViewCell.h"

#include "core/MyUtils.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/CellParts.h"

namespace tandivo {
namespace {

// The content view already stops short of the disclosure indicator: the name keeps the rest of the row.
constexpr double kBadgeRightMargin = 4;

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
    unreadLabel_->setHidden(number <= 0);
    unreadLabel_->setText(number <= 0 ? "" : std::to_string(number));
    unreadLabel_->setClipsToBounds(true);
    // The badge is as wide as its count, and the entry's name takes the room a hidden one leaves.
    setNeedsLayout();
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
    keepTextBeforeBadge(*myTextLabel(), *unreadLabel_);
}

}  // namespace tandivo
