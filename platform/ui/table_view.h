#pragma once
// A scrolling list of rows in sections with headers and footers. Only the rows in view have cells: a row
// coming into view is asked of the data source, which takes cells from dequeueReusableCell; a row leaving
// view hands its cell back to the pool of its reuse identifier, and a pooled cell gets prepareForReuse
// when it is taken again. Heights are fixed (rowHeight or the delegate's) or automatic: a row is first
// counted at its estimate and measured with sizeThatFits when its cell is made. Data is read on the next
// layout pass after reloadData. A swipe on a row reveals the delegate's row actions; batch updates delete
// and insert rows and are checked against the data source's new counts: only the inserted rows' heights
// are asked, the others keep theirs. Where a row lies is read from the heights' sums, so laying out, finding
// and inserting or removing rows anywhere costs the same in a list of any length. Main queue only.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/cell_reuse.h"
#include "platform/ui/index_path.h"
#include "platform/ui/row_heights.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/table_view_data_source.h"
#include "platform/ui/table_view_delegate.h"

namespace platform::ui {

enum class RowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };

// One row deleted or inserted by a batch the table accepted.
struct RowUpdate {
    enum class Kind { Delete, Insert };
    Kind kind = Kind::Delete;
    IndexPath indexPath;
    RowAnimation animation = RowAnimation::Automatic;
    bool operator==(const RowUpdate&) const = default;
};

class TableView : public ScrollView {
public:
    static constexpr double kAutomaticDimension = -1;
    static constexpr double kDefaultRowHeight = 44;
    // What the screens' tables of self-sizing rows estimate for a row not measured yet.
    static constexpr double kEstimatedRowHeight = 50;
    static constexpr double kDefaultHeaderHeight = 28;
    enum class ScrollPosition { None, Top, Middle, Bottom };
    using CellFactory = std::function<std::shared_ptr<TableViewCell>()>;

    TableView();

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    double estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(double height);
    // Whether the rows draw the thin line under them (the default) or none (a conversation's bubbles).
    enum class SeparatorStyle { SingleLine, None };
    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style) { separatorStyle_ = style; }

    // Cells of reuseIdentifier are made by factory when the pool has none.
    void registerCell(const std::string& reuseIdentifier, CellFactory factory);
    template <class Cell>
    void registerCell(const std::string& reuseIdentifier) {
        registerCell(reuseIdentifier, [] { return std::make_shared<Cell>(); });
    }
    // A pooled cell (after prepareForReuse) or a new one; nullptr when none is pooled and nothing is
    // registered under reuseIdentifier.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& reuseIdentifier);
    template <class Cell>
    std::shared_ptr<Cell> dequeue(const std::string& reuseIdentifier) {
        return std::dynamic_pointer_cast<Cell>(dequeueReusableCell(reuseIdentifier));
    }
    // How many cells the registrations have made so far.
    int cellsMade() const { return reuse_.made(); }

    void reloadData();
    int reloadCount() const { return reloadCount_; }
    // As read at the last layout pass.
    int numberOfSections() const { return static_cast<int>(sections_.size()); }
    int numberOfRows(int section) const;

    std::shared_ptr<TableViewCell> cellForRow(IndexPath indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell& cell) const;
    Rect rectForRow(IndexPath indexPath) const;
    // The row under point (this table's bounds coordinates, as a recogniser's location gives it), if any.
    std::optional<IndexPath> indexPathForRow(Point point) const;
    // Lays out at once so the row's cell exists when this returns.
    void scrollToRow(IndexPath indexPath, ScrollPosition position, bool animated);

    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    std::optional<IndexPath> indexPathForSelectedRow() const { return selectedRow_; }
    void selectRow(IndexPath indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(IndexPath indexPath, bool animated);
    bool editing() const { return editing_; }
    void setEditing(bool editing, bool animated);

    // A tap on one of this table's cells (the cells call it): closes the row actions when they show, else
    // selects the row and tells the delegate.
    void userTappedCell(TableViewCell& cell);

    // The user swiped the row: its actions (asked of the delegate when the data source lets the row be
    // edited) show over its right end, one button each ("rowAction0", ...). Answers whether any shows.
    bool userSwipedRow(IndexPath indexPath);
    std::optional<IndexPath> rowShowingActions() const { return actionsRow_; }
    void hideRowActions();

    // Batch updates: the deletes and inserts between beginUpdates and endUpdates (or a lone call) apply
    // together. Deletes name rows as they were, inserts rows as they will be. At the end every section must
    // count what it had minus its deletes plus its inserts; a batch that does not is refused with a log
    // line naming both counts and the table reloads from its data source instead.
    void beginUpdates();
    void endUpdates();
    void deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation);
    void insertRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation);
    // Rows of the batches accepted so far, in order.
    const std::vector<RowUpdate>& rowUpdates() const { return rowUpdates_; }
    // Why each refused batch was refused, in order.
    const std::vector<std::string>& refusedUpdates() const { return refusedUpdates_; }

    void layoutSubviews() override;
    std::string kindName() const override { return "TableView"; }
    std::string dumpDetails() const override;

private:
    struct Section {
        int rows = 0;
        std::optional<std::string> headerTitle;
        std::optional<std::string> footerTitle;
        double headerHeight = 0;
        double footerHeight = 0;
        // A row's top below the section's header is read from the heights without summing those above it.
        RowHeights heights;
    };

    void loadData();
    // A row asked of the delegate (its height, or its estimate when automatic) put in at its place.
    void insertRow(Section& section, IndexPath indexPath, TableViewDelegate* delegate);
    void removeRow(Section& section, size_t row);
    // The height of a row of section changed, or its rows did: the sections after it start elsewhere.
    void sectionChanged(int section) const;
    double sectionTop(int section) const;
    double rowTop(IndexPath indexPath) const;
    double contentHeight() const;
    // The first section whose end lies below y (numberOfSections() when none does).
    int firstSectionEndingBelow(double y) const;
    std::vector<IndexPath> rowsIn(double top, double bottom) const;
    // Makes the cells of the rows in view and measures new automatic rows; answers whether a height changed.
    bool tile();
    void placeSectionViews();
    void recycle(const IndexPath& indexPath);
    std::shared_ptr<View> sectionView(int section, bool header);
    void placeRowActions();
    void runRowAction(size_t index);
    // Why the pending batch cannot apply ("" when it can).
    std::string batchProblem();
    // An accepted batch applied to the rows' heights.
    void applyRowUpdates(const std::vector<RowUpdate>& updates);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> delegate_;
    double rowHeight_ = kDefaultRowHeight;
    double estimatedRowHeight_ = 0;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    CellReuse<IndexPath, TableViewCell> reuse_;
    std::map<std::pair<int, bool>, std::shared_ptr<View>> sectionViews_;
    std::vector<Section> sections_;
    // sectionTops_[s] is where section s starts, sectionTops_[sections] the content's height; the ends of
    // the sections from sectionsStale_ on are summed again when read after a section changed.
    mutable std::vector<double> sectionTops_{0.0};
    mutable size_t sectionsStale_ = 0;
    std::optional<IndexPath> selectedRow_;
    std::vector<IndexPath> newlyShown_;
    std::optional<IndexPath> actionsRow_;
    std::vector<TableViewRowAction> actions_;
    std::shared_ptr<View> actionsView_;
    int updateDepth_ = 0;
    std::vector<RowUpdate> pendingUpdates_;
    std::vector<RowUpdate> rowUpdates_;
    std::vector<std::string> refusedUpdates_;
    bool needsReload_ = true;
    bool allowsSelection_ = true;
    bool editing_ = false;
    int reloadCount_ = 0;
};

}  // namespace platform::ui
