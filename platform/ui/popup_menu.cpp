/*
 * Builds the menu afresh at each show, as an overlay filling the view with a bubble of buttons and
 * an arrow on it. A non-null overlay_ is what counts as visible. A button goes through choose to
 * dismiss, a tap on the overlay goes straight to dismiss, and dismiss drops the overlay and tells
 * the delegate.
 */
#include "platform/ui/popup_menu.h"

#include <algorithm>

#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/popover_arrow.h"
#include "platform/ui/tap_gesture_recognizer.h"

namespace platform::ui {
namespace {

const Color kBubble = Color::rgb(0x1C1C1E);

}  // namespace

PopupMenu::PopupMenu(std::vector<PopupMenuItem> items) : items_(std::move(items)) {}

void PopupMenu::setBarHeights(double navigationBar, double statusBar) { barsHeight_ = std::max(0.0, navigationBar) + std::max(0.0, statusBar); }

void PopupMenu::showInView(const std::shared_ptr<View>& view, Rect target, bool) {
    assertMainQueue("PopupMenu::showInView");
    if (!view) return;
    // The overlay being replaced does not pass through dismiss, so the delegate hears nothing when
    // the menu merely moves.
    if (overlay_) overlay_->removeFromSuperview();
    const Rect area = view->bounds();
    // A target reaching out of the view points at what shows of it (or at the nearest edge).
    Rect inside = target.intersection(area);
    if (inside.isEmpty()) {
        const Point p{std::clamp(target.midX(), area.minX(), area.maxX()), std::clamp(target.midY(), area.minY(), area.maxY())};
        inside = {p.x, p.y, 0, 0};
    }

    // The callbacks hold the menu weakly because the menu owns the overlay that holds them; a
    // strong capture would be a cycle. A menu not owned by a shared_ptr leaves this empty, and
    // taps then do nothing.
    std::weak_ptr<PopupMenu> weak = weak_from_this();
    overlay_ = std::make_shared<View>(area);
    overlay_->setIdentifier("popupMenuOverlay");
    overlay_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak] {
        if (auto self = weak.lock()) self->dismiss(true);
    }));
    auto bubble = std::make_shared<View>();
    bubble->setIdentifier("popupMenu");
    bubble->setBackgroundColor(kBubble);
    bubble->setCornerRadius(6);
    double width = 0;
    for (size_t i = 0; i < items_.size(); ++i) {
        auto button = std::make_shared<Button>(items_[i].title, Button::Type::Custom);
        button->setIdentifier("popupMenuItem" + std::to_string(i));
        button->setTitleColor(Color::white());
        button->setTitleColor(highlightedColor_, ControlState::Highlighted);
        button->addAction(ControlEvent::TouchUpInside, [weak, i] {
            if (auto self = weak.lock()) self->choose(i);
        });
        const double itemWidth = button->sizeThatFits({}).width + 2 * kItemPadding;
        button->setFrame({width, 0, itemWidth, itemHeight_});
        width += itemWidth;
        bubble->addSubview(button);
    }

    // With the default height a menu needs 36 + 13 = 49. A target top at window y 100 under bars
    // of 64 leaves 36, so the menu goes below.
    const double needed = itemHeight_ + PopoverArrow::kHeight;
    const double roomAbove = view->convertToWindow(Point{0, inside.minY()}).y - barsHeight_;
    below_ = roomAbove < needed;
    double y = below_ ? inside.maxY() + PopoverArrow::kHeight : inside.minY() - needed;
    // The inner max keeps the upper limit from falling under the lower one, which std::clamp
    // requires, when the view is smaller than the menu.
    y = std::clamp(y, area.minY(), std::max(area.minY(), area.maxY() - itemHeight_));
    const double x = std::clamp(inside.midX() - width / 2, area.minX(), std::max(area.minX(), area.maxX() - width));
    menuFrame_ = {x, y, width, itemHeight_};
    // The overlay starts at the view's bounds origin: its subviews are placed relative to it.
    bubble->setFrame({x - area.minX(), y - area.minY(), width, itemHeight_});
    auto arrow = std::make_shared<PopoverArrow>(kBubble, below_);
    arrow->setIdentifier("popupMenuArrow");
    const double arrowX = std::clamp(inside.midX() - PopoverArrow::kWidth / 2, x, std::max(x, x + width - PopoverArrow::kWidth));
    const double arrowY = below_ ? y - PopoverArrow::kHeight : y + itemHeight_;
    arrow->setFrame({arrowX - area.minX(), arrowY - area.minY(), PopoverArrow::kWidth, PopoverArrow::kHeight});
    overlay_->addSubview(bubble);
    overlay_->addSubview(arrow);
    view->addSubview(overlay_);
}

void PopupMenu::choose(size_t index) {
    // Keeps the menu alive if the action drops its last owner.
    auto self = shared_from_this();
    auto action = index < items_.size() ? items_[index].action : nullptr;
    if (action) action();
    dismiss(true);
}

void PopupMenu::dismiss(bool) {
    assertMainQueue("PopupMenu::dismiss");
    if (!overlay_) return;
    overlay_->removeFromSuperview();
    // Cleared before the delegate is called, so visible() is already false there and a second
    // dismiss returns early.
    overlay_.reset();
    if (auto delegate = delegate_.lock()) delegate->popupMenuDidDisappear(*this);
}

}  // namespace platform::ui
