/*
 * Builds ready-made bar items by filling in a default BarButtonItem: the cancel item has a fixed
 * identifier whatever text the system gives it, and the spinner item has a view but no title or
 * action.
 */
#include "platform/ui/bar_button_item.h"

#include "platform/ui/activity_indicator.h"
#include "platform/ui/system_texts.h"

namespace platform::ui {

BarButtonItem BarButtonItem::systemCancel(std::function<void()> action) {
    BarButtonItem item;
    item.title = systemText(SystemText::Cancel);
    item.identifier = "cancel";
    item.action = std::move(action);
    return item;
}

BarButtonItem BarButtonItem::spinner(std::shared_ptr<ActivityIndicator> indicator, std::string identifier) {
    BarButtonItem item;
    item.identifier = std::move(identifier);
    item.customView = std::move(indicator);
    return item;
}

}  // namespace platform::ui
