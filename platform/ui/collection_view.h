#pragma once
// A scrolling list of one section of items stacked in order, each as high as the data source says and as
// wide as the view. Only the items in view have cells: an item coming into view is asked of the data
// source, which takes cells from dequeueReusableCell; an item leaving view hands its cell back to the pool
// of its reuse identifier. Heights are read at reloadData and, for new items only, at insertItems; a
// height that is negative, infinite or not a number counts as 0 (logged).
//
// Offsets, insets and content size are in the list's own coordinates: item 0 starts at y 0 and each item
// follows the one before. Inverted, the list is shown upside down: item 0 sits at the bottom of the view
// and the top inset is the room left at the bottom of the screen, so a growing offset shows older items
// and a pull past item 0 (the view bounces) gives an offset below the rest position (-inset top). The
// scroll view delegate hears every offset change, drags and decelerations. Main queue only.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cell_reuse.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/collection_view_data_source.h"
#include "platform/ui/index_set.h"
#include "platform/ui/row_heights.h"
#include "platform/ui/scroll_view.h"

namespace platform::ui {

class CollectionView : public ScrollView {
public:
    // Where scrollToItem puts the item, in the list's coordinates within the room the insets leave: Top is
    // the side item 0 is on (the bottom of the screen when inverted).
    enum class ScrollPosition { Top, CenteredVertically, Bottom };
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;

    CollectionView();

    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    bool inverted() const { return inverted_; }
    void setInverted(bool inverted);

    // Cells of reuseIdentifier are made by factory when the pool has none.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell>
    void registerCell(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
    }
    // A pooled cell (after prepareForReuse) or a new one; nullptr when none is pooled and nothing is
    // registered under reuseIdentifier.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    // How many cells the registrations have made so far.
    int cellsMade() const { return reuse_.made(); }

    // Reads the count and every height again and lays out at once.
    void reloadData();
    int reloadCount() const { return reloadCount_; }
    int numberOfItems() const { return static_cast<int>(heights_.size()); }

    // The data source already holds the new items; indexes name their positions in the new list. Refused
    // (answers false, logged with both counts, kept in refusedUpdates) when the data source's count is not
    // the old count plus the set's size, or an index lies outside the new list: the view then reloads.
    bool insertItems(const IndexSet& indexes, bool animated);
    const std::vector<std::string>& refusedUpdates() const { return refusedUpdates_; }

    double heightForItem(int item) const;
    // The item's rectangle in the list's coordinates; empty for an item that does not exist.
    Rect frameForItem(int item) const;
    // The item under the offset's line y (list coordinates), if any.
    std::optional<int> itemAt(double y) const;

    std::shared_ptr<CollectionViewCell> cellForItem(int item) const;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    // Ascending.
    std::vector<int> indexesForVisibleItems() const;
    std::optional<int> indexForCell(const CollectionViewCell& cell) const;

    // Within the scrollable range; lays out at once so the item's cell exists when this returns.
    void scrollToItem(int item, ScrollPosition position, bool animated);
    // The rest position at item 0: the newest item of an inverted list.
    void scrollToStart(bool animated);

    void layoutSubviews() override;
    std::string kindName() const override { return "CollectionView"; }
    std::string dumpDetails() const override;

private:
    void loadData();
    void sizeContent();
    double readHeight(CollectionViewDataSource& source, int item);
    void tile();
    void placeCells();
    void recycleAll();

    std::weak_ptr<CollectionViewDataSource> dataSource_;
    bool inverted_ = false;
    CellReuse<int, CollectionViewCell> reuse_;
    RowHeights heights_;
    std::vector<std::string> refusedUpdates_;
    int reloadCount_ = 0;
};

}  // namespace platform::ui
