/*
 * Adds a count badge to the right end of a standard row: setUnreadNum sets its text and visibility
 * and asks for a layout, and layoutSubviews then sizes and places it from that text.
 */
#include "posts_ui/MySectionBadgeTableViewCell.h"

#include "platform/foundation/format.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "shell/CellParts.h"

namespace tandivo {
namespace {

constexpr double kBadgeSide = 24;

}  // namespace

MySectionBadgeTableViewCell::MySectionBadgeTableViewCell() {
    myTextLabel()->setIdentifier("myTextLabel");
    iconImageView()->setIdentifier("iconImageView");
    unreadLabel_ = std::make_shared<platform::ui::Label>();
    unreadLabel_->setIdentifier("unreadLabel");
    unreadLabel_->setFont(platform::ui::Font::boldSystem(12));
    unreadLabel_->setTextColor(platform::ui::Color::white());
    unreadLabel_->setBackgroundColor(platform::ui::Color::red());
    unreadLabel_->setAlignment(platform::ui::TextAlignment::Center);
    // Hidden until setUnreadNum gets a count above 0.
    unreadLabel_->setHidden(true);
    contentView()->addSubview(unreadLabel_);
}

void MySectionBadgeTableViewCell::setMyText(const std::string& text) { myTextLabel()->setText(text); }

void MySectionBadgeTableViewCell::setIcon(const platform::media::Image& icon) { iconImageView()->setImage(icon); }

void MySectionBadgeTableViewCell::setUnreadNum(int64_t count) {
    unreadLabel_->setHidden(count <= 0);
    // The text is emptied as well as hidden, so no old number is left for the width measured at
    // the next layout.
    unreadLabel_->setText(count <= 0 ? "" : platform::format("%ld", {count}));
    // The badge is as wide as the count.
    setNeedsLayout();
}

void MySectionBadgeTableViewCell::layoutSubviews() {
    // The base layout goes first, as it places the main label that the last step adjusts to the
    // badge.
    TableViewCell::layoutSubviews();
    const auto bounds = contentView()->bounds();
    const double width = countBadgeWidth(*unreadLabel_, kBadgeSide);
    // Eight points from the right edge and centred vertically: in a 320 by 44 row a badge 24 wide
    // sits at x 288, y 10.
    unreadLabel_->setFrame({bounds.width() - width - 8, (bounds.height() - kBadgeSide) / 2, width, kBadgeSide});
    unreadLabel_->setClipsToBounds(true);
    unreadLabel_->setCornerRadius(width / 2);
    keepTextBeforeBadge(*myTextLabel(), *unreadLabel_);
}

}  // namespace tandivo
