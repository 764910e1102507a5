#include "chat_engine_ui/ChatStatusTitle.h"

#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace tandivo::chat {
namespace {

constexpr double kSpinnerSide = 20;
constexpr double kNameShare = 0.6;
constexpr double kWidth = 220;

}  // namespace

ChatStatusTitle::ChatStatusTitle()
    : usernameButton(std::make_shared<platform::ui::Button>()),
      statusLabel(std::make_shared<platform::ui::Label>()),
      activityIndicator(std::make_shared<platform::ui::ActivityIndicator>()) {
    usernameButton->setIdentifier("usernameButton");
    statusLabel->setIdentifier("statusLabel");
    statusLabel->setFont(platform::ui::Font::system(11));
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

void ChatStatusTitle::layoutSubviews() {
    const platform::ui::Rect bounds = this->bounds();
    activityIndicator->setFrame({0, (bounds.height() - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
    const double left = kSpinnerSide + 4;
    const double width = std::max(0.0, bounds.width() - 2 * left);
    // The name over the status line, in whatever height the bar gives.
    const double nameHeight = bounds.height() * kNameShare;
    usernameButton->setFrame({left, 0, width, nameHeight});
    statusLabel->setFrame({left, nameHeight, width, bounds.height() - nameHeight});
}

}  // namespace tandivo::chat
