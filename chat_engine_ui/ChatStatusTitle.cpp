#include "chat_engine_ui/ChatStatusTitle.h"

#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

constexpr double kSpinnerSide = 20;
constexpr double kWidth = 220;
// A line of the name's font over two lines of the status's (1.2 × the font size each).
constexpr double kNameHeight = 20;
constexpr double kStatusFontSize = 10;

}  // namespace

ChatStatusTitle::ChatStatusTitle()
    : usernameButton(std::make_shared<platform::ui::Button>()),
      statusLabel(std::make_shared<platform::ui::Label>()),
      activityIndicator(std::make_shared<platform::ui::ActivityIndicator>()) {
    usernameButton->setIdentifier("usernameButton");
    statusLabel->setIdentifier("statusLabel");
    statusLabel->setFont(platform::ui::Font::system(kStatusFontSize));
    statusLabel->setNumberOfLines(2);
    statusLabel->setTextColor(platform::ui::Color::gray());
    statusLabel->setAlignment(platform::ui::TextAlignment::Center);
    activityIndicator->setIdentifier("activityIndicator");
    // The bar keeps a title view's own size: as wide as its buttons leave on a phone.
    setFrame({0, 0, kWidth, kHeight});
    activityIndicator->setColor(platform::ui::Color::gray());
    addSubview(usernameButton);
    addSubview(statusLabel);
    addSubview(activityIndicator);
}

void ChatStatusTitle::showActivity(bool shown) {
    activityIndicator->setHidden(!shown);
    if (shown) activityIndicator->startAnimating();
    else activityIndicator->stopAnimating();
    setNeedsLayout();
}

void ChatStatusTitle::layoutSubviews() {
    const platform::ui::Rect bounds = this->bounds();
    activityIndicator->setFrame({0, (bounds.height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
    // Kept clear of the spinner on both sides, so the texts stay centred on the bar.
    const double inset = activityIndicator->hidden() ? 0 : kSpinnerSide + 4;
    const double width = std::max(0.0, bounds.width() - 2 * inset);
    usernameButton->setFrame({inset, 0, width, kNameHeight});
    statusLabel->setFrame({inset, kNameHeight, width, std::max(0.0, bounds.height() - kNameHeight)});
}

}  // namespace tandivo::chat
