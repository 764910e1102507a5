/*
 * Builds a panel from a title label, a label for the lines and an optional button on either side
 * of the title. Setting lines or adding a button only asks for a new layout; layoutSubviews then
 * works out every frame. contentArea is measured from the lines' label, so its answer is current
 * only once that layout has run.
 */
#include "platform/ui/stand_in_panel.h"

#include <algorithm>

#include "platform/ui/bar_heights.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {
namespace {

constexpr double kMargin = 16;
constexpr double kButtonInset = 8;

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    // The separator goes before every item but the first, so one item stands alone and an empty
    // list gives an empty string.
    for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : "") + items[i];
    return text;
}

}  // namespace

StandInPanel::StandInPanel(std::string title)
    : title_(std::make_shared<Label>(std::move(title))), lines_(std::make_shared<Label>()) {
    setBackgroundColor(Color::rgb(0xEFEFF4));
    title_->setIdentifier("standInTitle");
    title_->setFont(Font::boldSystem(17));
    title_->setAlignment(TextAlignment::Center);
    lines_->setIdentifier("standInLines");
    lines_->setFont(Font::system(14));
    lines_->setTextColor(Color::gray());
    lines_->setNumberOfLines(0);
    addSubview(title_);
    addSubview(lines_);
}

void StandInPanel::setLines(const std::vector<std::string>& lines) {
    lines_->setText(joined(lines, "\n"));
    setNeedsLayout();
}

void StandInPanel::addDoneButton(std::string identifier, std::function<void()> action) {
    addBarButton(std::move(identifier), systemText(SystemText::Done), false, std::move(action));
}

void StandInPanel::addBarButton(std::string identifier, std::string title, bool onTheRight,
                                std::function<void()> action) {
    auto button = std::make_shared<Button>(std::move(title));
    button->setIdentifier(std::move(identifier));
    button->addAction(ControlEvent::TouchUpInside, std::move(action));
    // Has to come before the assignment below, which moves the pointer out of button.
    addSubview(button);
    (onTheRight ? rightButton_ : leftButton_) = std::move(button);
    setNeedsLayout();
}

std::string StandInPanel::listed(const std::vector<std::string>& items) { return joined(items, ", "); }

std::string StandInPanel::title() const { return title_->text(); }

// Read back from the label's text layout, not from the strings given to setLines.
std::vector<std::string> StandInPanel::lines() const { return lines_->textLayout().lineTexts(); }

Rect StandInPanel::contentArea() const {
    const double top = lines_->frame().maxY() + kMargin;
    // The height stops at 0 when the text reaches past the bottom of the panel.
    return {0, top, frame().width(), std::max(0.0, frame().height() - top)};
}

void StandInPanel::layoutSubviews() {
    const double width = frame().width() - 2 * kMargin;
    // The title keeps clear of the buttons beside it.
    double side = 0;
    if (leftButton_) {
        const double w = leftButton_->sizeThatFits({}).width;
        leftButton_->setFrame({kButtonInset, kStatusBarHeight, w, kNavigationBarHeight});
        side = std::max(side, w + kButtonInset);
    }
    if (rightButton_) {
        const double w = rightButton_->sizeThatFits({}).width;
        rightButton_->setFrame({frame().width() - kButtonInset - w, kStatusBarHeight, w, kNavigationBarHeight});
        side = std::max(side, w + kButtonInset);
    }
    // The wider side sets the inset for both, which keeps the title centred in the panel. With one
    // button 60 wide, side is 68, and in a 320 wide panel the title gets 184; without buttons the
    // inset is 16.
    const double titleInset = std::max(kMargin, side);
    title_->setFrame({titleInset, kStatusBarHeight, std::max(0.0, frame().width() - 2 * titleInset), kNavigationBarHeight});
    // Without text the label takes no height, so contentArea begins one margin below the bar.
    const double height = lines_->text().empty() ? 0 : lines_->sizeThatFits({width, 0}).height;
    lines_->setFrame({kMargin, kStatusBarHeight + kNavigationBarHeight, width, height});
}

}  // namespace platform::ui
