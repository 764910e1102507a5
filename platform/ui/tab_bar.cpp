/*
 * Builds a row of tab controls from items and places their parts. show throws away the old tabs
 * and makes new ones, filling tabs_ and imageInsets_ in step, then asks for layout; layoutSubviews
 * finds each part again by its tag and sets the frames. The bar keeps no selection of its own: a
 * tap only calls onTap with the index, and a new selection appears with the next show.
 */
#include "platform/ui/tab_bar.h"

#include "platform/runtime/device.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/tab_bar_item.h"

namespace platform::ui {
namespace {

// Each tag goes to one type of view, which the static casts in layoutSubviews rely on.
constexpr int kImageTag = 1;
constexpr int kTitleTag = 2;
constexpr int kBadgeTag = 3;
constexpr double kImageSide = 30;
constexpr double kTitleHeight = 12;

}  // namespace

TabBar::TabBar() { setBackgroundColor(Color::rgb(0xF7F7F7)); }

void TabBar::setTitleColor(Color color, bool selected) {
    assertMainQueue("TabBar::setTitleColor");
    (selected ? selectedTitleColor_ : titleColor_) = color;
}

std::shared_ptr<Control> TabBar::tab(size_t index) const { return index < tabs_.size() ? tabs_[index] : nullptr; }

// The item pointers must not be null and are read only during this call. A selected of -1 matches
// no tab, so none is highlighted.
void TabBar::show(const std::vector<const TabBarItem*>& items, int selected, std::function<void(int)> onTap) {
    assertMainQueue("TabBar::show");
    for (const auto& t : tabs_) t->removeFromSuperview();
    tabs_.clear();
    imageInsets_.clear();
    for (size_t i = 0; i < items.size(); ++i) {
        const TabBarItem& item = *items[i];
        const bool isSelected = static_cast<int>(i) == selected;
        auto tab = std::make_shared<Control>();
        tab->setIdentifier("tab" + std::to_string(i));
        tab->setSelected(isSelected);

        // An item without a selected image keeps its plain one while selected.
        auto image = std::make_shared<ImageView>(isSelected && item.selectedImage() ? item.selectedImage() : item.image());
        image->setTag(kImageTag);
        image->setContentMode(ContentMode::AspectFit);
        tab->addSubview(image);

        auto title = std::make_shared<Label>(item.title());
        title->setTag(kTitleTag);
        title->setFont(Font::system(10));
        title->setAlignment(TextAlignment::Center);
        title->setTextColor(titleColor(isSelected));
        tab->addSubview(title);

        if (item.badgeValue()) {
            auto badge = std::make_shared<Label>(*item.badgeValue());
            badge->setTag(kBadgeTag);
            badge->setIdentifier("badge" + std::to_string(i));
            badge->setFont(Font::system(13));
            badge->setTextColor(Color::white());
            badge->setBackgroundColor(Color::red());
            badge->setAlignment(TextAlignment::Center);
            badge->setClipsToBounds(true);
            tab->addSubview(badge);
        }
        if (onTap) {
            tab->addAction(ControlEvent::TouchUpInside, [onTap, index = static_cast<int>(i)] { onTap(index); });
        }
        tabs_.push_back(tab);
        imageInsets_.push_back(item.imageInsets());
        addSubview(tab);
    }
    setNeedsLayout();
}

void TabBar::layoutSubviews() {
    if (tabs_.empty()) return;
    // With 4 tabs across 320 points each is 80 wide, so the image starts at (80 - 30) / 2 = 25.
    const double width = frame().width() / static_cast<double>(tabs_.size());
    for (size_t i = 0; i < tabs_.size(); ++i) {
        const auto& tab = tabs_[i];
        tab->setFrame({width * static_cast<double>(i), 0, width, frame().height()});
        auto title = std::static_pointer_cast<Label>(tab->viewWithTag(kTitleTag));
        auto image = std::static_pointer_cast<ImageView>(tab->viewWithTag(kImageTag));
        // The image sits above the title, moved by its item's insets.
        image->setFrame(Rect{(width - kImageSide) / 2, 4, kImageSide, kImageSide}.inset(imageInsets_[i]));
        title->setFrame({0, frame().height() - kTitleHeight - 3, width, kTitleHeight});
        if (auto badge = tab->viewWithTag(kBadgeTag)) {
            auto label = std::static_pointer_cast<Label>(badge);
            // The 8 points added leave 4 on each side of the centred text: text 20 wide gives a
            // badge of 28, while a single narrow digit gets the minimum of 18, a circle with the
            // corner radius of 9.
            const double badgeWidth = std::max(18.0, label->sizeThatFits({}).width + 8);
            label->setFrame({width / 2 + 6, 2, badgeWidth, 18});
            label->setCornerRadius(9);
        }
    }
}

}  // namespace platform::ui
