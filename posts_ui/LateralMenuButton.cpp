/*
 * Builds a holder view with the button and the dot above it, and gives it to the screen's
 * navigation item as one custom view. Later changes go through refresh(), which reads the badge
 * total anew and only sets hidden flags, so the page has to call it whenever the total may have
 * changed.
 */
#include "posts_ui/LateralMenuButton.h"

#include "conversations/MyTD_UnreadMessagesCounter_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/button.h"
#include "platform/ui/view_controller.h"

namespace tandivo {
namespace {

constexpr double kMenuButtonWidth = 60;
constexpr double kMenuButtonHeight = 32;
constexpr double kDotSide = 10;

}  // namespace

LateralMenuButton::LateralMenuButton(platform::ui::ViewController& screen, std::function<void()> action) {
    // The menu button carries the dot, so the bar shows both as one item.
    auto holder = std::make_shared<platform::ui::View>();
    holder->setFrame({0, 0, kMenuButtonWidth, kMenuButtonHeight});
    button_ = std::make_shared<platform::ui::Button>(platform::localizedString("strloc_lateral_menu_button"));
    button_->setIdentifier("menuButton");
    button_->setFrame({0, 0, kMenuButtonWidth, kMenuButtonHeight});
    button_->addAction(platform::ui::ControlEvent::TouchUpInside, std::move(action));
    dot_ = std::make_shared<platform::ui::View>();
    dot_->setIdentifier("badgeLateralMenu");
    // The dot keeps 2 points from the top and right edges: x = 60 - 10 - 2 = 48, so it spans 48 to
    // 58.
    dot_->setFrame({kMenuButtonWidth - kDotSide - 2, 2, kDotSide, kDotSide});
    dot_->setBackgroundColor(platform::ui::Color::red());
    dot_->setCornerRadius(kDotSide / 2);
    dot_->setClipsToBounds(true);
    dot_->setUserInteractionEnabled(false);
    holder->addSubview(button_);
    holder->addSubview(dot_);
    platform::ui::BarButtonItem item;
    item.identifier = "buttonLeft";
    item.customView = holder;
    screen.navigationItem().setLeftItem(std::move(item));
}

void LateralMenuButton::refresh() {
    button_->setHidden(false);
    const auto counters = MyTandivo::dataManager().unreadMessageManager();
    // A missing counter manager counts as nothing unread.
    dot_->setHidden(!counters || counters->getTotalBadge() <= 0);
}

}  // namespace tandivo
