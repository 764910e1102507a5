/*
 * Stores what a screen wants in the bar and, after each setter, calls the change callback if one
 * is set. The value is stored first because the callback reads the item again.
 */
#include "platform/ui/navigation_item.h"

#include "platform/runtime/device.h"

namespace platform::ui {

void NavigationItem::setTitle(std::string title) {
    assertMainQueue("NavigationItem::setTitle");
    title_ = std::move(title);
    // Values aren't compared, so setting the same title again still notifies.
    changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
    assertMainQueue("NavigationItem::setTitleView");
    titleView_ = std::move(view);
    changed();
}

void NavigationItem::setLeftItems(std::vector<BarButtonItem> items) {
    assertMainQueue("NavigationItem::setLeftItems");
    leftItems_ = std::move(items);
    changed();
}

void NavigationItem::setRightItems(std::vector<BarButtonItem> items) {
    assertMainQueue("NavigationItem::setRightItems");
    rightItems_ = std::move(items);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    assertMainQueue("NavigationItem::setHidesBackButton");
    hidesBackButton_ = hides;
    changed();
}

void NavigationItem::setBackTitle(std::optional<std::string> title) {
    assertMainQueue("NavigationItem::setBackTitle");
    backTitle_ = std::move(title);
    // This shows on the screen above, whose bar refreshes because every screen on the stack is
    // adopted.
    changed();
}

}  // namespace platform::ui
