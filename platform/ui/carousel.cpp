/*
 * Keeps views for a window of items around the current one and places them by their distance from
 * it in index. Scrolling, swiping and tapping go through scrollToItem, which clamps the index and
 * calls loadVisibleItems; that moves views between the shown map and the spare pool and then asks
 * for a layout, where layoutSubviews does the placing. reloadData has to come first, since
 * scrollToItem does nothing while the count is 0.
 */
#include "platform/ui/carousel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/runtime/device.h"

namespace platform::ui {
namespace {
// Enough for the items that show beside the current one at the default spacings.
constexpr double kDefaultVisibleItems = 5;
}  // namespace

double Carousel::defaultValue(Type type, CarouselOption option) {
    switch (option) {
    case CarouselOption::Spacing: return type == Type::Linear ? 1.0 : 0.25;
    case CarouselOption::VisibleItems: return kDefaultVisibleItems;
    }
    return 0;
}

Carousel::Carousel() { setClipsToBounds(true); }

void Carousel::setType(Type type) {
    assertMainQueue("Carousel::setType");
    type_ = type;
    reloadData();
}

// A NaN or infinite answer would spoil the rounding and the positions, so the type's default
// replaces it.
double Carousel::option(CarouselOption which) {
    const double fallback = defaultValue(type_, which);
    auto delegate = delegate_.lock();
    if (!delegate) return fallback;
    const double value = delegate->valueForOption(*this, which, fallback);
    return std::isfinite(value) ? value : fallback;
}

void Carousel::reloadData() {
    assertMainQueue("Carousel::reloadData");
    spacing_ = option(CarouselOption::Spacing);
    visibleItems_ = std::max(1, static_cast<int>(std::lround(option(CarouselOption::VisibleItems))));
    auto source = dataSource_.lock();
    count_ = source ? std::max(0, source->numberOfItems(*this)) : 0;
    // The -1 of an empty carousel becomes 0 once there are items; when 10 items shrink to 4,
    // current item 7 becomes 3.
    current_ = count_ == 0 ? -1 : std::clamp(current_, 0, count_ - 1);
    for (const auto& [index, view] : items_) spare(view);
    items_.clear();
    loadVisibleItems();
}

void Carousel::spare(const std::shared_ptr<View>& view) {
    view->removeFromSuperview();
    spare_.push_back(view);
}

void Carousel::scrollToItem(int index) {
    assertMainQueue("Carousel::scrollToItem");
    if (count_ == 0) return;
    current_ = std::clamp(index, 0, count_ - 1);
    loadVisibleItems();
}

bool Carousel::userSwipes(int items) {
    const int before = current_;
    scrollToItem(current_ + items);
    return current_ != before;
}

std::shared_ptr<View> Carousel::itemView(int index) const {
    const auto found = items_.find(index);
    return found == items_.end() ? nullptr : found->second;
}

void Carousel::loadVisibleItems() {
    // An even count puts the extra item after the current one: with item 6 current, 5 visible
    // items give 4 to 8 and 4 give 5 to 8.
    const int first = current_ - (visibleItems_ - 1) / 2;
    const int last = current_ + visibleItems_ / 2;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->first < first || it->first > last) {
            spare(it->second);
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    auto source = dataSource_.lock();
    for (int index = std::max(0, first); source && index <= std::min(last, count_ - 1); ++index) {
        if (items_.contains(index)) continue;
        std::shared_ptr<View> reusing;
        if (!spare_.empty()) {
            reusing = spare_.back();
            spare_.pop_back();
        }
        // A nullptr answer leaves no entry, so the item is asked for again at the next load.
        if (auto view = source->viewForItem(*this, index, std::move(reusing))) items_[index] = std::move(view);
    }
    // Back to front: in a cover flow the farthest items go first, so the current one ends on top.
    std::vector<std::pair<int, std::shared_ptr<View>>> order(items_.begin(), items_.end());
    if (type_ == Type::CoverFlow2) {
        // With item 3 current, items 1 to 5 come out as 1, 5, 2, 4, 3: the stable sort keeps index
        // order at equal distance.
        std::stable_sort(order.begin(), order.end(), [this](const auto& a, const auto& b) {
            return std::abs(a.first - current_) > std::abs(b.first - current_);
        });
    }
    for (const auto& [index, view] : order) addSubview(view);
    setNeedsLayout();
}

void Carousel::layoutSubviews() {
    const auto current = itemView(current_);
    // A current item 200 wide with spacing 0.25 gives a step of 50, so the item two places later
    // is centred 100 to the right.
    const double step = (current ? current->frame().width() : bounds().width()) * spacing_;
    for (const auto& [index, view] : items_) {
        view->setCenter({bounds().midX() + (index - current_) * step, bounds().midY()});
    }
}

bool Carousel::handleTap(Point point) {
    assertMainQueue("Carousel::handleTap");
    std::optional<int> tapped;
    const auto& shown = subviews();
    // Goes from the front subview backwards, so the upper of two overlapping items wins; a subview
    // that is no item is passed over.
    for (auto it = shown.rbegin(); it != shown.rend() && !tapped; ++it) {
        if ((*it)->hidden() || !(*it)->frame().contains(point)) continue;
        for (const auto& [index, view] : items_) {
            if (view == *it) tapped = index;
        }
    }
    if (!tapped) return false;
    scrollToItem(*tapped);
    if (auto delegate = delegate_.lock()) delegate->didSelectItem(*this, *tapped);
    return true;
}

std::string Carousel::dumpDetails() const {
    return " item " + std::to_string(current_ + 1) + " of " + std::to_string(count_);
}

}  // namespace platform::ui
