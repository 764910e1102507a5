#pragma once
// The bar of tabs at the bottom of a tab bar controller: one tappable tab per item ("tab0", "tab1", ...)
// with its image (the selected one while selected), its title in the colour of its state, and its badge
// ("badge0", ...) when it has one. Owned by its tab bar controller; main queue only.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/control.h"

namespace platform::ui {

class TabBarItem;

class TabBar : public View {
public:
    TabBar();

    // Shows items with selected highlighted; onTap(index) runs when a tab is tapped.
    void show(const std::vector<const TabBarItem*>& items, int selected, std::function<void(int)> onTap);
    // The tab of index, or nullptr.
    std::shared_ptr<Control> tab(size_t index) const;
    size_t tabCount() const { return tabs_.size(); }

    Color barTintColor() const { return backgroundColor(); }
    void setBarTintColor(Color color) { setBackgroundColor(color); }
    // Title colours of selected and unselected tabs (every tab alike, as the bar's appearance).
    void setTitleColor(Color color, bool selected);
    Color titleColor(bool selected) const { return selected ? selectedTitleColor_ : titleColor_; }
    bool translucent() const { return translucent_; }
    void setTranslucent(bool translucent) { translucent_ = translucent; }

    void layoutSubviews() override;
    std::string kindName() const override { return "TabBar"; }

private:
    std::vector<std::shared_ptr<Control>> tabs_;
    std::vector<EdgeInsets> imageInsets_;
    Color titleColor_ = Color::gray();
    Color selectedTitleColor_ = Color::systemBlue();
    bool translucent_ = true;
};

}  // namespace platform::ui
