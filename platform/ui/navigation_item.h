#pragma once
// What a screen shows in the navigation bar while it is on top: a title or a title view, left and right
// items, and whether the back button shows. Owned by its screen; the bar showing it is told of every
// change. Main queue only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/bar_button_item.h"

namespace platform::ui {

class View;

class NavigationItem {
public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    std::shared_ptr<View> titleView() const { return titleView_; }
    void setTitleView(std::shared_ptr<View> view);

    const std::vector<BarButtonItem>& leftItems() const { return leftItems_; }
    const std::vector<BarButtonItem>& rightItems() const { return rightItems_; }
    void setLeftItems(std::vector<BarButtonItem> items);
    void setRightItems(std::vector<BarButtonItem> items);
    void setLeftItem(BarButtonItem item) { setLeftItems({std::move(item)}); }
    void setRightItem(BarButtonItem item) { setRightItems({std::move(item)}); }

    bool hidesBackButton() const { return hidesBackButton_; }
    void setHidesBackButton(bool hides);
    // The title of the back button on the screen pushed after this one ("Back" when absent).
    const std::optional<std::string>& backTitle() const { return backTitle_; }
    void setBackTitle(std::optional<std::string> title);

    // Set by the navigation bar that shows this item.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

private:
    void changed() const {
        if (onChange_) onChange_();
    }

    std::string title_;
    std::shared_ptr<View> titleView_;
    std::vector<BarButtonItem> leftItems_;
    std::vector<BarButtonItem> rightItems_;
    bool hidesBackButton_ = false;
    std::optional<std::string> backTitle_;
    std::function<void()> onChange_;
};

}  // namespace platform::ui
