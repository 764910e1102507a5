/*
 * Shows a list with cells for only the items that meet the view's bounds. The data source's
 * heights are copied into a table at a reload or an insertion, and item positions, content size
 * and scroll targets are worked out from that table. Each layout pass picks the items in view,
 * recycles the cells that left, fetches the missing ones and then places them. Item coordinates
 * stay the same when the list is inverted; only the placing of cells turns them over.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"

namespace platform::ui {
CollectionView::CollectionView() { setBounces(true); }

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    assertMainQueue("CollectionView::setDataSource");
    dataSource_ = std::move(dataSource);
    reloadData();
    // The load for a new source is not counted: reloadCount tells only the reloads since this
    // source was set.
    reloadCount_ = 0;
}

void CollectionView::setInverted(bool inverted) {
    assertMainQueue("CollectionView::setInverted");
    inverted_ = inverted;
    setNeedsLayout();
}

void CollectionView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    assertMainQueue("CollectionView::registerCell");
    reuse_.registerCell(reuseIdentifier, std::move(factory));
}

std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier) {
    assertMainQueue("CollectionView::dequeueReusableCell");
    return reuse_.dequeue(reuseIdentifier);
}

void CollectionView::reloadData() {
    assertMainQueue("CollectionView::reloadData");
    // Calls into the data source could drop the last outside reference to the view, so self keeps
    // it alive until the layout is done. The view must already be owned by a shared_ptr.
    auto self = shared_from_this();
    ++reloadCount_;
    loadData();
    setNeedsLayout();
    layoutIfNeeded();
}

double CollectionView::readHeight(CollectionViewDataSource& source, int item) {
    const double height = source.heightForItem(*this, item);
    if (std::isfinite(height) && height >= 0) return height;
    systemLog(format("CollectionView: item %d has the height %@; counted as 0", {item, height}));
    return 0;
}

void CollectionView::sizeContent() { setContentSize({frame().width(), heights_.total()}); }

void CollectionView::loadData() {
    // Cells go back first, so the next tiling asks the source for every visible item again.
    recycleAll();
    heights_ = {};
    if (auto source = dataSource_.lock()) {
        const int count = std::max(0, source->numberOfItems(*this));
        for (int i = 0; i < count; ++i) heights_.insert(static_cast<size_t>(i), readHeight(*source, i));
    }
    sizeContent();
}

bool CollectionView::insertItems(const IndexSet& indexes, bool animated) {
    assertMainQueue("CollectionView::insertItems");
    auto self = shared_from_this();
    auto source = dataSource_.lock();
    const int before = numberOfItems();
    const int after = source ? source->numberOfItems(*this) : 0;
    std::string problem;
    // The height table still has the old count while the source has the new one: with 10 items,
    // inserting {0, 3} needs a source count of 12. A source that is gone counts as 0 items, so a
    // non-empty set never passes this check without a source to read heights from.
    if (after != before + static_cast<int>(indexes.size())) {
        problem = "the list had " + std::to_string(before) + " items and has " + std::to_string(after) + ", but " +
                  std::to_string(indexes.size()) + " were inserted";
    } else if (!indexes.empty() && (*indexes.begin() < 0 || *indexes.rbegin() >= after)) {
        const int outside = *indexes.begin() < 0 ? *indexes.begin() : *indexes.rbegin();
        problem = "index " + std::to_string(outside) + " is outside the " + std::to_string(after) + " items";
    }
    if (!problem.empty()) {
        systemLog("CollectionView: refused an insertion: " + problem + "; reloading");
        refusedUpdates_.push_back(problem);
        reloadData();
        return false;
    }
    if (indexes.empty()) return true;

    // Cells move to new items: hand them back and let the tiling below take them again.
    recycleAll();
    // Heights are asked from the last new item to the first, and go in from the first so each index names its
    // place among the items before it.
    std::vector<double> heights(indexes.size());
    auto height = heights.rbegin();
    for (auto item = indexes.rbegin(); item != indexes.rend(); ++item) *height++ = readHeight(*source, *item);
    auto read = heights.begin();
    // With old heights 10, 20 and new items 0 and 2 of heights 5 and 7, the table becomes 5, 10,
    // 20 and then 5, 10, 7, 20. Inserting in descending order would leave the 7 at index 3.
    for (int item : indexes) heights_.insert(static_cast<size_t>(item), *read++);
    sizeContent();
    setNeedsLayout();
    Animation::animate(animated ? kScrollAnimationMs : 0, [&] { layoutIfNeeded(); });
    return true;
}

double CollectionView::heightForItem(int item) const {
    return item >= 0 && item < numberOfItems() ? heights_[static_cast<size_t>(item)] : 0;
}

Rect CollectionView::frameForItem(int item) const {
    if (item < 0 || item >= numberOfItems()) return {};
    const auto at = static_cast<size_t>(item);
    return {0, heights_.top(at), frame().width(), heights_[at]};
}

// A y that is not a number fails the comparison too and gives no item.
std::optional<int> CollectionView::itemAt(double y) const {
    // Below 0 no item starts; from the content's end on, none is left.
    if (!(y >= 0)) return std::nullopt;
    const auto item = static_cast<int>(heights_.firstEndingBelow(y));
    if (item >= numberOfItems()) return std::nullopt;
    return item;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItem(int item) const { return reuse_.cellFor(item); }

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const { return reuse_.cells(); }

std::vector<int> CollectionView::indexesForVisibleItems() const { return reuse_.keys(); }

std::optional<int> CollectionView::indexForCell(const CollectionViewCell& cell) const { return reuse_.keyOf(cell); }

void CollectionView::scrollToItem(int item, ScrollPosition position, bool animated) {
    assertMainQueue("CollectionView::scrollToItem");
    auto self = shared_from_this();
    if (item < 0 || item >= numberOfItems()) {
        systemLog("CollectionView: no item " + std::to_string(item) + " to scroll to among " + std::to_string(numberOfItems()));
        return;
    }
    const Rect target = frameForItem(item);
    const EdgeInsets in = contentInset();
    // With a height of 500, a top inset of 45, no bottom inset and an item from 1000 to 1060, room
    // is 455 and y is 955 for Top, 757.5 for CenteredVertically and 560 for Bottom, before the
    // clamp.
    const double room = frame().height() - in.top - in.bottom;
    double y = target.minY() - in.top;
    if (position == ScrollPosition::CenteredVertically) y = target.midY() - in.top - room / 2;
    if (position == ScrollPosition::Bottom) y = target.maxY() - in.top - room;
    setContentOffset({contentOffset().x, std::clamp(y, minOffsetY(), maxOffsetY())}, animated);
    layoutIfNeeded();
}

void CollectionView::scrollToStart(bool animated) {
    assertMainQueue("CollectionView::scrollToStart");
    auto self = shared_from_this();
    setContentOffset({contentOffset().x, minOffsetY()}, animated);
    layoutIfNeeded();
}

void CollectionView::recycleAll() {
    for (int item : reuse_.keys()) reuse_.recycle(item);
}

void CollectionView::tile() {
    const double top = contentOffset().y;
    const double bottom = top + frame().height();
    std::vector<int> wanted;
    // Insets are not taken off, so items beneath them get cells as well. With items 50 high, a
    // view 200 high and an offset of 120, the span 120 to 320 wants items 2 to 6.
    const size_t end = heights_.startingAbove(bottom);
    for (size_t item = heights_.firstEndingBelow(std::max(top, 0.0)); item < end; ++item) wanted.push_back(static_cast<int>(item));
    // Recycling comes before fetching so that cells that left can serve items coming in during the
    // same pass. The binary search relies on wanted being ascending.
    for (int item : reuse_.keys()) {
        if (!std::binary_search(wanted.begin(), wanted.end(), item)) reuse_.recycle(item);
    }
    auto source = dataSource_.lock();
    if (!source) return;
    const auto self = std::static_pointer_cast<CollectionView>(shared_from_this());
    for (int item : wanted) {
        if (reuse_.showing(item)) continue;
        auto cell = source->cellForItem(*this, item);
        if (!cell) {
            systemLog("CollectionView: the data source gave no cell for item " + std::to_string(item) + "; showing an empty one");
            cell = std::make_shared<CollectionViewCell>();
        }
        cell->collectionView_ = self;
        reuse_.show(item, cell);
        insertSubview(cell, 0);
    }
}

void CollectionView::placeCells() {
    const double height = frame().height();
    const double offset = contentOffset().y;
    for (const auto& [item, cell] : reuse_.shown()) {
        // Inverted, with a height of 500 and an offset of 100, an item from 120 to 180 gets y 500
        // + 200 - 180 = 520, which shows at 420 to 480, 20 from the bottom edge. The result
        // depends on the offset, so cells must be placed again after a scroll.
        Rect placed = frameForItem(item);
        // Upside down: the item's distance from the offset is counted up from the view's bottom edge.
        if (inverted_) placed.origin.y = height + 2 * offset - placed.maxY();
        cell->setFrame(placed);
        cell->layoutIfNeeded();
    }
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // A new width changes only the content size and cell widths; heights stay as read until a
    // reload.
    if (contentSize().width != frame().width()) sizeContent();
    tile();
    placeCells();
}

std::string CollectionView::dumpDetails() const {
    return (inverted_ ? " inverted" : "") + ScrollView::dumpDetails() + " items " + std::to_string(numberOfItems());
}

}  // namespace platform::ui
