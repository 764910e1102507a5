#pragma once
// A row of titled items in a dark bubble with an arrow, shown in a view over a target rectangle: above it,
// or below it when the navigation and status bars leave no room above. An item runs its action and
// closes the menu; a tap anywhere else in the view closes it. Made once by its screen and shown again
// and again; the item actions should capture the screen weakly. Main queue only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/geometry.h"
#include "platform/ui/popup_menu_delegate.h"

namespace platform::ui {

class PopoverArrow;
class View;

struct PopupMenuItem {
    std::string title;
    std::function<void()> action;
};

class PopupMenu : public std::enable_shared_from_this<PopupMenu> {
public:
    static constexpr double kItemPadding = 12;
    static constexpr double kDefaultItemHeight = 36;

    explicit PopupMenu(std::vector<PopupMenuItem> items);
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;

    const std::vector<PopupMenuItem>& items() const { return items_; }
    // The title colour of an item under the finger.
    Color highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(Color color) { highlightedColor_ = color; }
    double itemHeight() const { return itemHeight_; }
    void setItemHeight(double height) { itemHeight_ = height; }
    // The heights of the bars over the view's window, which the menu must not cover.
    void setBarHeights(double navigationBar, double statusBar);
    void setDelegate(std::weak_ptr<PopupMenuDelegate> delegate) { delegate_ = std::move(delegate); }

    // Shows the menu in view over target (view's bounds coordinates); a target partly outside the view is
    // taken as its part inside, and the menu stays inside the view. Showing again moves it.
    void showInView(const std::shared_ptr<View>& view, Rect target, bool animated);
    void dismiss(bool animated);
    bool visible() const { return overlay_ != nullptr; }
    // Where the menu shows, in the view's bounds coordinates, and whether it sits below its target.
    Rect menuFrame() const { return menuFrame_; }
    bool showsBelow() const { return below_; }

private:
    void choose(size_t index);

    std::vector<PopupMenuItem> items_;
    Color highlightedColor_ = Color::systemBlue();
    double itemHeight_ = kDefaultItemHeight;
    double barsHeight_ = 0;
    std::weak_ptr<PopupMenuDelegate> delegate_;
    std::shared_ptr<View> overlay_;
    Rect menuFrame_;
    bool below_ = false;
};

}  // namespace platform::ui
