/*
 * Holds what a tab displays and reports edits: each setter checks for the main queue, stores the
 * value and then calls changed(), so the callback already reads the new value. It runs even when
 * the value is the same as before.
 */
#include "platform/ui/tab_bar_item.h"

#include "platform/runtime/device.h"

namespace platform::ui {

void TabBarItem::setTitle(std::string title) {
    assertMainQueue("TabBarItem::setTitle");
    title_ = std::move(title);
    changed();
}

void TabBarItem::setImage(std::optional<media::Image> image) {
    assertMainQueue("TabBarItem::setImage");
    image_ = std::move(image);
    changed();
}

void TabBarItem::setSelectedImage(std::optional<media::Image> image) {
    assertMainQueue("TabBarItem::setSelectedImage");
    selectedImage_ = std::move(image);
    changed();
}

void TabBarItem::setImageInsets(EdgeInsets insets) {
    assertMainQueue("TabBarItem::setImageInsets");
    imageInsets_ = insets;
    changed();
}

void TabBarItem::setBadgeValue(std::optional<std::string> value) {
    assertMainQueue("TabBarItem::setBadgeValue");
    badgeValue_ = std::move(value);
    changed();
}

// Leaves the check and the notice to setBadgeValue; 3 becomes "3".
void TabBarItem::setBadgeCount(int count) {
    setBadgeValue(count == 0 ? std::nullopt : std::optional<std::string>(std::to_string(count)));
}

}  // namespace platform::ui
