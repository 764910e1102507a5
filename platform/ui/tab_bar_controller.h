#pragma once
// Screens side by side behind a tab bar: the selected one fills the space above the bar, which hides while
// the selected navigation stack holds a screen that hides the bottom bar. Selecting in code tells nobody;
// a tap on a tab asks and tells the delegate, also when the tab was already selected (and then takes its
// navigation stack back to its root). Holds its screens strongly. Main queue only.
#include <memory>
#include <vector>

#include "platform/ui/tab_bar_controller_delegate.h"
#include "platform/ui/view_controller.h"

namespace platform::ui {

class TabBar;

class TabBarController : public ViewController {
public:
    TabBarController();

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return tabs_; }
    void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
    int selectedIndex() const { return selected_; }
    std::shared_ptr<ViewController> selectedViewController() const;
    // A change of tab: one transition. Out-of-range indexes are ignored.
    void setSelectedIndex(int index);

    void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<TabBar> tabBar();
    // Hidden when a screen asked for it (setTabBarHidden) or the selected stack holds a screen that hides
    // the bottom bar; the selected screen then gets the bar's space too.
    bool tabBarHidden() const;
    void setTabBarHidden(bool hidden);

    // What a tap on tab index does (the tab bar's own tabs call it).
    void userTappedTab(int index);

protected:
    void loadView() override;
    std::vector<std::shared_ptr<ViewController>> visibleChildren() const override;
    void layoutChildren() override;
    void prepareChildrenForAppearance() override;

private:
    void refreshBar();
    void installSelectedView();

    std::vector<std::shared_ptr<ViewController>> tabs_;
    int selected_ = -1;
    bool barHiddenByScreen_ = false;
    std::shared_ptr<TabBar> bar_;
    std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform::ui
