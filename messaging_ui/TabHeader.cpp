/*
 * Builds the tab's top bar once and places its parts by hand at each layout. The side buttons are
 * measured first, and the title gets the room left between them. The right button joins only when
 * a screen asks for it, so layout works with or without it.
 */
#include "messaging_ui/TabHeader.h"

#include "platform/foundation/string_tables.h"
#include "platform/ui/bar_heights.h"
#include "platform/ui/bar_title.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "shell/ScreenHeader.h"

namespace tandivo {
namespace {
using platform::ui::kStatusBarHeight;
// The gap at the bar's sides and between a button and the title.
constexpr double kEdge = 4;
constexpr double kDotSide = 10;
}  // namespace

TabHeader::TabHeader(const std::string& title) {
    setIdentifier("tabHeader");
    setBackgroundColor(platform::ui::Color::rgb(0xF7F7F7));
    pageTitle_ = platform::ui::BarTitle::make("pageTitle", platform::ui::Font::boldSystem(17));
    pageTitle_->setText(title);
    buttonLeft_ = std::make_shared<platform::ui::Button>(platform::localizedString("strloc_lateral_menu_button"));
    buttonLeft_->setIdentifier("buttonLeft");
    buttonLeft_->setHidden(true);
    badge_ = std::make_shared<platform::ui::View>();
    badge_->setIdentifier("badgeLateralMenu");
    badge_->setBackgroundColor(platform::ui::Color::rgb(0xE53935));
    // Half the side, 5 for a side of 10, makes the square view a round dot.
    badge_->setCornerRadius(kDotSide / 2);
    badge_->setClipsToBounds(true);
    badge_->setHidden(true);
    addSubview(pageTitle_);
    addSubview(buttonLeft_);
    // Added after the button, so that the dot is drawn over it where the two overlap.
    addSubview(badge_);
}

std::shared_ptr<platform::ui::Button> TabHeader::rightButton(const std::string& identifier, const std::string& title) {
    // Later calls return the same button and ignore their identifier and title.
    if (!right_) {
        right_ = std::make_shared<platform::ui::Button>(title);
        right_->setIdentifier(identifier);
        addSubview(right_);
        // The new button needs a frame and narrows the title's room.
        setNeedsLayout();
    }
    return right_;
}

void TabHeader::layoutSubviews() {
    const double width = frame().width();
    // The header's height includes the status bar, so the bar's own content gets the rest and
    // starts below it.
    const double barHeight = ScreenHeader::kHeight - kStatusBarHeight;
    using platform::ui::BarTitle;
    // A button 60 wide spans x from 4 to 64, and the dot from 54 to 64, flush with the button's
    // right edge.
    const double leftWidth = BarTitle::buttonWidth(*buttonLeft_, width);
    buttonLeft_->setFrame({kEdge, kStatusBarHeight, leftWidth, barHeight});
    // At the button's top corner, above its title: a dot over the title would hide part of it.
    badge_->setFrame({kEdge + leftWidth - kDotSide, kStatusBarHeight + 2, kDotSide, kDotSide});
    const double rightWidth = right_ ? BarTitle::buttonWidth(*right_, width) : 0;
    if (right_) right_->setFrame({width - kEdge - rightWidth, kStatusBarHeight, rightWidth, barHeight});
    // In a bar 320 wide with a left button of 60 and no right button, the title may use x from 68
    // to 312.
    const double left = kEdge + leftWidth + kEdge;
    const double right = width - kEdge - rightWidth - kEdge;
    BarTitle::place(*pageTitle_, width, left, right, kStatusBarHeight, barHeight);
}

}  // namespace tandivo
