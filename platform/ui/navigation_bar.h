#pragma once
// The bar at the top of a navigation controller: the top screen's title (or title view), its left and
// right items as real buttons, and a back button ("back") when there is a screen to go back to and the
// top screen neither hides it nor has left items. It covers the status bar too. Owned by its navigation
// controller; main queue only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/bar_heights.h"
#include "platform/ui/view.h"

namespace platform::ui {

class Button;
class Label;
class NavigationItem;

class NavigationBar : public View {
public:
    static constexpr const char* kBackIdentifier = "back";

    NavigationBar();

    // Shows item; backTitle is the back button's title, absent for no back button. onBack runs on its tap.
    void show(const NavigationItem& item, std::optional<std::string> backTitle, std::function<void()> onBack);

    Color barTintColor() const { return backgroundColor(); }
    void setBarTintColor(Color color) { setBackgroundColor(color); }
    Color titleColor() const { return titleColor_; }
    void setTitleColor(Color color);
    bool translucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }
    double statusBarHeight() const { return statusBarHeight_; }
    void setStatusBarHeight(double height) { statusBarHeight_ = height; }

    std::shared_ptr<Button> backButton() const { return backButton_; }
    // The items' buttons, or their own views.
    const std::vector<std::shared_ptr<View>>& leftItemViews() const { return leftItemViews_; }
    const std::vector<std::shared_ptr<View>>& rightItemViews() const { return rightItemViews_; }
    std::shared_ptr<View> titleView() const { return titleView_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "NavigationBar"; }

private:
    void clear();

    std::shared_ptr<Button> backButton_;
    std::vector<std::shared_ptr<View>> leftItemViews_;
    std::vector<std::shared_ptr<View>> rightItemViews_;
    std::shared_ptr<View> titleView_;
    std::shared_ptr<Label> titleLabel_;
    Color titleColor_ = Color::black();
    bool translucent_ = true;
    double statusBarHeight_ = kStatusBarHeight;
};

}  // namespace platform::ui
