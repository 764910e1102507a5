/*
 * Turns a data source's counts and a delegate's heights into sums of heights, and keeps cells for
 * the rows those sums place in view. reloadData marks the data as stale, while an accepted batch
 * edits the heights at once; both then wait for layoutSubviews, which loads if asked, sizes the
 * content, tiles cells, sets frames and last tells the delegate what appeared. Measuring a cell
 * can replace an estimate, so tiling repeats until heights hold or the rounds run out. Section
 * starts are cached: a change to a loaded section's heights must be followed by sectionChanged.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_metric.h"

namespace platform::ui {
namespace {

// Automatic heights may move rows into view that need measuring in turn; a few rounds settle any list.
constexpr int kTileRounds = 8;
// Used both when loadData measures a title and when placeSectionViews frames its label; if the two
// differed, the text would wrap at another width than the one its height was computed for.
constexpr double kHeaderInset = 15;
// The text of a section's own header or footer, when the delegate gives a title and no view.
constexpr Font kTableSectionTitleFont = Font::system(13);
// Added on both sides of a button's fitted width: a title fitting in 40 gets a button 70 wide.
constexpr double kActionPadding = 15;

std::string rowName(IndexPath indexPath) { return std::to_string(indexPath.section) + "/" + std::to_string(indexPath.row); }

}  // namespace

TableView::TableView() { setBackgroundColor(Color::white()); }

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    assertMainQueue("TableView::setDataSource");
    dataSource_ = std::move(dataSource);
    reloadData();
    // Setting a source counts as no reload: reloadCount_ starts again from 0, though the load
    // itself still waits for the next layout pass.
    reloadCount_ = 0;
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    assertMainQueue("TableView::setDelegate");
    // Copied here and moved on the next line, since one delegate serves both the table and its
    // scroll view; moving first would leave this member empty.
    delegate_ = delegate;
    setScrollDelegate(std::move(delegate));
}

void TableView::setRowHeight(double height) {
    assertMainQueue("TableView::setRowHeight");
    rowHeight_ = height;
    setNeedsLayout();
}

// insertRow reads this when a row is loaded or inserted, so rows already counted keep their
// estimate. A value of 0 or less falls back to kDefaultRowHeight.
void TableView::setEstimatedRowHeight(double height) {
    assertMainQueue("TableView::setEstimatedRowHeight");
    estimatedRowHeight_ = height;
}

void TableView::registerCell(const std::string& reuseIdentifier, CellFactory factory) {
    assertMainQueue("TableView::registerCell");
    reuse_.registerCell(reuseIdentifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    assertMainQueue("TableView::dequeueReusableCell");
    return reuse_.dequeue(reuseIdentifier);
}

// Several calls before a layout pass cost one load. Until that pass the old sections and cells
// stay, and the row queries answer from them.
void TableView::reloadData() {
    assertMainQueue("TableView::reloadData");
    ++reloadCount_;
    needsReload_ = true;
    setNeedsLayout();
}

// An unknown section has 0 rows, so a caller's test of row >= numberOfRows(section) also turns
// down a section past the end.
int TableView::numberOfRows(int section) const {
    return section >= 0 && section < numberOfSections() ? sections_[static_cast<size_t>(section)].rows : 0;
}

// Undoes the link that tile sets, so a cell without a row no longer points to this table.
void TableView::recycle(const IndexPath& indexPath) {
    if (auto cell = reuse_.recycle(indexPath)) cell->table_.reset();
}

void TableView::loadData() {
    // Cleared before the source and delegate are asked: a reloadData they call meanwhile sets it
    // again and is kept for the next pass.
    needsReload_ = false;
    for (const auto& indexPath : reuse_.keys()) recycle(indexPath);
    for (const auto& [key, view] : sectionViews_) view->removeFromSuperview();
    sectionViews_.clear();
    sections_.clear();
    // One start of 0 and no sections give a content height of 0, which is what remains when there
    // is no data source.
    sectionTops_.assign(1, 0.0);
    sectionsStale_ = 0;

    auto source = dataSource_.lock();
    if (!source) return;
    auto delegate = delegate_.lock();
    const int count = std::max(0, source->numberOfSections(*this));
    for (int s = 0; s < count; ++s) {
        Section section;
        section.rows = std::max(0, source->numberOfRows(*this, s));
        section.headerTitle = source->titleForHeader(*this, s);
        section.footerTitle = source->titleForFooter(*this, s);
        // Picks a header's or footer's height in this order: the delegate's own number, the
        // default when the delegate has a view, 0 without a title, else the title's wrapped
        // height. A height of 0 keeps placeSectionViews from making a view at all.
        const auto sizeFor = [&](bool header) {
            const auto asked = delegate ? (header ? delegate->heightForHeader(*this, s) : delegate->heightForFooter(*this, s))
                                        : std::nullopt;
            if (asked) return std::max(0.0, *asked);
            const auto& title = header ? section.headerTitle : section.footerTitle;
            // Asked here just to learn whether there is a view; sectionView asks again for the one
            // it shows.
            const bool hasView = delegate && (header ? delegate->viewForHeader(*this, s) : delegate->viewForFooter(*this, s));
            if (hasView) return kDefaultHeaderHeight;
            if (!title || title->empty()) return 0.0;
            // A title longer than the width wraps: the section's header or footer grows to show it whole.
            const double text = TextMetric::layout(*title, kTableSectionTitleFont, frame().width() - 2 * kHeaderInset, 0,
                                                   LineBreak::WordWrap).size.height;
            // Keeps the space a one-line title has around it. If a line were 16 high, one line
            // gives 16 + 28 - 16 = 28 and two lines give 32 + 28 - 16 = 44.
            return std::max(kDefaultHeaderHeight, text + kDefaultHeaderHeight - TextMetric::lineHeight(kTableSectionTitleFont));
        };
        section.headerHeight = sizeFor(true);
        section.footerHeight = sizeFor(false);
        // The count restarts at 0 because insertRow sets it from the heights held. The section
        // joins sections_ only when complete, so a delegate asking numberOfRows for it meanwhile
        // gets 0.
        const int rows = std::exchange(section.rows, 0);
        for (int r = 0; r < rows; ++r) insertRow(section, {s, r}, delegate.get());
        sections_.push_back(std::move(section));
    }
    // The selection is kept by position: row 4 survives a reload to 5 rows and is dropped at 4.
    // Row actions close regardless, since their position may now belong to another row.
    if (selectedRow_ && selectedRow_->row >= numberOfRows(selectedRow_->section)) selectedRow_.reset();
    hideRowActions();
}

// Takes the delegate's height, else rowHeight_. Exactly kAutomaticDimension means automatic; any
// other negative counts as 0. An automatic row enters at the first positive estimate among the
// delegate's, estimatedRowHeight_ and the default, flagged so that tile measures it. The row may
// be at most the section's current count, which appends it. Callers changing a loaded section must
// call sectionChanged afterwards.
void TableView::insertRow(Section& section, IndexPath indexPath, TableViewDelegate* delegate) {
    const auto asked = delegate ? delegate->heightForRow(*this, indexPath) : std::nullopt;
    const double fixed = asked.value_or(rowHeight_);
    const bool automatic = fixed == kAutomaticDimension;
    double estimate = estimatedRowHeight_ > 0 ? estimatedRowHeight_ : kDefaultRowHeight;
    if (automatic && delegate) {
        const auto estimated = delegate->estimatedHeightForRow(*this, indexPath);
        if (estimated && *estimated > 0) estimate = *estimated;
    }
    const auto at = static_cast<size_t>(indexPath.row);
    section.heights.insert(at, automatic ? estimate : std::max(0.0, fixed), automatic);
    section.rows = static_cast<int>(section.heights.size());
}

// Keeps rows equal to the number of heights, as insertRow does; the caller reports the change
// through sectionChanged.
void TableView::removeRow(Section& section, size_t row) {
    section.heights.erase(row);
    section.rows = static_cast<int>(section.heights.size());
}

void TableView::sectionChanged(int section) const {
    // The minimum keeps the earliest change: after changes to sections 5 and 2, summing resumes at
    // 2. Section 2's own start still holds, but its end and everything after it may have moved.
    sectionsStale_ = std::min(sectionsStale_, static_cast<size_t>(section));
}

// Sums from the first stale section on, then answers from the cache. With a header of 28, two rows
// of 44 and no footer, section 0 starts at 0 and section 1 at 116. Indexes are clamped, and the
// section count itself gives the end of the content.
double TableView::sectionTop(int section) const {
    const size_t count = sections_.size();
    sectionTops_.resize(count + 1);
    for (size_t s = sectionsStale_; s < count; ++s) {
        const Section& sec = sections_[s];
        sectionTops_[s + 1] = sectionTops_[s] + sec.headerHeight + sec.heights.total() + sec.footerHeight;
    }
    sectionsStale_ = count;
    return sectionTops_[std::min(static_cast<size_t>(std::max(section, 0)), count)];
}

// Uses its indexes unchecked; rectForRow checks them before calling.
double TableView::rowTop(IndexPath indexPath) const {
    const Section& sec = sections_[static_cast<size_t>(indexPath.section)];
    return sectionTop(indexPath.section) + sec.headerHeight + sec.heights.top(static_cast<size_t>(indexPath.row));
}

int TableView::firstSectionEndingBelow(double y) const {
    // Called for its effect: it brings the cached ends up to date before they are searched.
    sectionTop(numberOfSections());
    // Finds the first end strictly past y, so sections of no height are passed over. With ends at
    // 116 and 232, y = 116 gives section 1 and y = 300 gives 2, the section count.
    const auto ends = std::upper_bound(sectionTops_.begin() + 1, sectionTops_.end(), y);
    return static_cast<int>(ends - (sectionTops_.begin() + 1));
}

double TableView::contentHeight() const { return sectionTop(numberOfSections()); }

// A path outside the loaded rows gives an empty rectangle instead of reading past the heights.
Rect TableView::rectForRow(IndexPath indexPath) const {
    if (indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) return {};
    const double height = sections_[static_cast<size_t>(indexPath.section)].heights[static_cast<size_t>(indexPath.row)];
    return {0, rowTop(indexPath), frame().width(), height};
}

std::optional<IndexPath> TableView::indexPathForRow(Point point) const {
    if (point.x < 0 || point.x >= frame().width()) return std::nullopt;
    // A band 0.001 high lets rowsIn find the row at this height. A row that starts inside the band
    // but below the point, just under a header, is dropped by the contains test.
    const auto rows = rowsIn(point.y, point.y + 0.001);
    if (rows.empty() || !rectForRow(rows.front()).contains(point)) return std::nullopt;
    return rows.front();
}

std::vector<IndexPath> TableView::rowsIn(double top, double bottom) const {
    // The rows that start above bottom and end below top, found in the sums of the heights: a list of any
    // length costs as much as the rows in the range.
    std::vector<IndexPath> rows;
    for (int s = firstSectionEndingBelow(top); s < numberOfSections() && sectionTop(s) < bottom; ++s) {
        // RowHeights counts from the section's first row, so both bounds are shifted by this. For
        // a section at 116 with a header of 28, first is 144; a bottom of 200 becomes 56, and of
        // rows 44 high the two starting at 0 and 44 qualify. The paths come out in ascending
        // order, which tile's binary search needs.
        const double first = sectionTop(s) + sections_[static_cast<size_t>(s)].headerHeight;
        const RowHeights& heights = sections_[static_cast<size_t>(s)].heights;
        const size_t end = heights.startingAbove(bottom - first);
        for (size_t r = heights.firstEndingBelow(top - first); r < end; ++r) rows.push_back({s, static_cast<int>(r)});
    }
    return rows;
}

bool TableView::tile() {
    const double top = contentOffset().y;
    const double bottom = top + frame().height();
    const std::vector<IndexPath> wanted = rowsIn(top, bottom);
    // Gathered first, because recycling changes the set of shown cells being walked. Recycling
    // before new cells are asked for lets a row coming into view take the cell of one that just
    // left.
    std::vector<IndexPath> leaving;
    for (const auto& [indexPath, cell] : reuse_.shown()) {
        if (!std::binary_search(wanted.begin(), wanted.end(), indexPath)) leaving.push_back(indexPath);
    }
    for (const auto& indexPath : leaving) recycle(indexPath);

    auto source = dataSource_.lock();
    // Answering false ends the rounds in layoutSubviews.
    if (!source) return false;
    bool heightChanged = false;
    const auto self = std::static_pointer_cast<TableView>(shared_from_this());
    for (const IndexPath& indexPath : wanted) {
        if (reuse_.showing(indexPath)) continue;
        auto cell = source->cellForRow(*this, indexPath);
        if (!cell) {
            systemLog("TableView: the data source gave no cell for row " + std::to_string(indexPath.section) + "/" +
                      std::to_string(indexPath.row) + "; showing an empty one");
            cell = std::make_shared<TableViewCell>();
        }
        cell->table_ = self;
        // Editing and selection belong to the table, not to the pool: a row may have been
        // selected, or editing switched on, while it had no cell.
        cell->setEditing(editing_);
        cell->setSelected(selectedRow_ == indexPath);
        Section& sec = sections_[static_cast<size_t>(indexPath.section)];
        const auto row = static_cast<size_t>(indexPath.row);
        // Each estimated row is measured once its cell exists. An estimate of 50 measured at 80
        // moves everything below by 30, so the wanted rows found above may be wrong, and answering
        // true asks for another round.
        if (sec.heights.estimated(row)) {
            const double measured = cell->sizeThatFits({frame().width(), 0}).height;
            // Compared before measure overwrites the old height.
            const bool changed = measured != sec.heights[row];
            sec.heights.measure(row, measured);
            if (changed) {
                sectionChanged(indexPath.section);
                heightChanged = true;
            }
        }
        reuse_.show(indexPath, cell);
        // Collected over all rounds and reported by layoutSubviews, once the frames are final.
        newlyShown_.push_back(indexPath);
        // Index 0 puts cells behind the section views and the row actions.
        insertSubview(cell, 0);
    }
    return heightChanged;
}

// Answers the view already showing for this section end, or gets one from the delegate, or builds
// a plain one with the title. placeSectionViews drops views that leave the screen, so the delegate
// is asked again when the section returns.
std::shared_ptr<View> TableView::sectionView(int section, bool header) {
    const auto key = std::make_pair(section, header);
    if (auto it = sectionViews_.find(key); it != sectionViews_.end()) return it->second;
    auto delegate = delegate_.lock();
    std::shared_ptr<View> view = delegate ? (header ? delegate->viewForHeader(*this, section) : delegate->viewForFooter(*this, section))
                                          : nullptr;
    if (!view) {
        const Section& sec = sections_[static_cast<size_t>(section)];
        view = std::make_shared<View>();
        view->setBackgroundColor(Color::rgb(0xF7F7F7));
        auto label = std::make_shared<Label>((header ? sec.headerTitle : sec.footerTitle).value_or(""));
        label->setFont(kTableSectionTitleFont);
        // Unlimited lines, word wrap and the font must match the TextMetric call in loadData,
        // which set the height this label fills.
        label->setNumberOfLines(0);
        label->setLineBreak(LineBreak::WordWrap);
        label->setTextColor(Color::gray());
        // The tag by which placeSectionViews finds the label to frame it.
        label->setTag(1);
        view->addSubview(label);
    }
    view->setIdentifier((header ? "header" : "footer") + std::to_string(section));
    sectionViews_[key] = view;
    addSubview(view);
    return view;
}

// Places headers and footers at their section's start and end in the content, so they scroll away
// with the rows instead of sticking to an edge. Views not wanted in this pass are removed.
void TableView::placeSectionViews() {
    const double top = contentOffset().y;
    const double bottom = top + frame().height();
    std::vector<std::pair<int, bool>> wanted;
    for (int s = firstSectionEndingBelow(top); s < numberOfSections() && sectionTop(s) < bottom; ++s) {
        const Section& sec = sections_[static_cast<size_t>(s)];
        const double start = sectionTop(s);
        // Counted back from where the next section starts: a section ending at 160 with a footer
        // of 28 has it at 132.
        const double footerTop = sectionTop(s + 1) - sec.footerHeight;
        for (const auto& [header, y, h] : {std::tuple{true, start, sec.headerHeight}, std::tuple{false, footerTop, sec.footerHeight}}) {
            // Merely touching an edge of the visible range does not count as showing.
            if (h <= 0 || y >= bottom || y + h <= top) continue;
            auto view = sectionView(s, header);
            view->setFrame({0, y, frame().width(), h});
            if (auto label = view->viewWithTag(1)) label->setFrame({kHeaderInset, 0, frame().width() - 2 * kHeaderInset, h});
            wanted.emplace_back(s, header);
        }
    }
    for (auto it = sectionViews_.begin(); it != sectionViews_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) == wanted.end()) {
            it->second->removeFromSuperview();
            it = sectionViews_.erase(it);
        } else {
            ++it;
        }
    }
}

void TableView::layoutSubviews() {
    if (needsReload_) loadData();
    restAfterResize();
    // Sizing the content first brings an offset left past the end (a frame grown, rows taken out) back
    // within it, so the rows tiled are those shown where the content rests.
    setContentSize({frame().width(), contentHeight()});
    // Each round that changed a height resizes the content before tiling again, since the new size
    // may shift which rows are in view.
    for (int round = 0; round < kTileRounds && tile(); ++round) setContentSize({frame().width(), contentHeight()});
    // Rows kept from earlier passes are framed too, as a height measured above them moves them.
    // This must come before placeRowActions, which pushes one cell aside; the other way round the
    // cell would be put back over its buttons.
    for (const auto& [indexPath, cell] : reuse_.shown()) cell->setFrame(rectForRow(indexPath));
    placeSectionViews();
    placeRowActions();
    ScrollView::layoutSubviews();
    // Told after the frames are set, so the delegate can read the cell's height.
    const auto shown = std::exchange(newlyShown_, {});
    auto delegate = delegate_.lock();
    for (const auto& indexPath : shown) {
        // A row that a later round took out of view again has no cell and is not reported.
        auto cell = cellForRow(indexPath);
        if (delegate && cell) delegate->willDisplayCell(*this, *cell, indexPath);
    }
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
    return reuse_.cellFor(indexPath);
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    return reuse_.cells();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    return reuse_.keys();
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    return reuse_.keyOf(cell);
}

// Jumps at once; the animation flag is ignored. A pending reload is laid out first, so that the
// path is checked against the new counts.
void TableView::scrollToRow(IndexPath indexPath, ScrollPosition position, bool) {
    assertMainQueue("TableView::scrollToRow");
    if (needsReload_) layoutIfNeeded();
    if (indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) return;
    // Measuring rows on the way can move the target: aim again until it stays put.
    for (int round = 0; round < kTileRounds; ++round) {
        const Rect row = rectForRow(indexPath);
        const double h = frame().height();
        // The insets cover part of the frame (a bar, the keyboard): rows are aimed at what shows between them.
        const double top = contentInset().top;
        // The height left between the insets. In a frame of 600 with insets of 64 and 50 it is
        // 486: for Bottom, a row ending at 1044 gives y = 1044 - 486 - 64 = 494, which puts its
        // end at 550, just above the lower inset.
        const double shown = std::max(0.0, h - top - contentInset().bottom);
        double y = contentOffset().y;
        switch (position) {
            case ScrollPosition::Top: y = row.minY() - top; break;
            case ScrollPosition::Middle: y = row.midY() - shown / 2 - top; break;
            case ScrollPosition::Bottom: y = row.maxY() - shown - top; break;
            // Moves no further than needed, and not at all when the row shows whole. The top is
            // tested first, so a row starting above the visible part is aligned by its top even if
            // it also ends below it.
            case ScrollPosition::None:
                if (row.minY() < y + top) y = row.minY() - top;
                else if (row.maxY() > y + top + shown) y = row.maxY() - shown - top;
                break;
        }
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp requires: content of 300 in a frame of 600 without insets would give -300.
        y = std::clamp(y, minOffsetY(), std::max(minOffsetY(), contentHeight() + contentInset().bottom - h));
        // Done only when the offset is right and no layout is waiting; otherwise the layout below
        // may measure rows and move the target.
        if (y == contentOffset().y && !needsLayout()) return;
        setContentOffset({contentOffset().x, y});
        layoutIfNeeded();
    }
}

// Does not tell the delegate; userTappedCell does that. The row may be out of view, as tile marks
// its cell when it appears. Here None means no scrolling, whereas scrollToRow with None still
// brings the row into view.
void TableView::selectRow(IndexPath indexPath, bool animated, ScrollPosition position) {
    assertMainQueue("TableView::selectRow");
    if (selectedRow_) {
        if (auto old = cellForRow(*selectedRow_)) old->setSelected(false, animated);
    }
    selectedRow_ = indexPath;
    if (auto cell = cellForRow(indexPath)) cell->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRow(indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
    assertMainQueue("TableView::deselectRow");
    // Deselecting another row leaves the current selection alone.
    if (selectedRow_ != indexPath) return;
    selectedRow_.reset();
    if (auto cell = cellForRow(indexPath)) cell->setSelected(false, animated);
}

void TableView::setEditing(bool editing, bool animated) {
    assertMainQueue("TableView::setEditing");
    editing_ = editing;
    // Cells made later get the state from editing_ in tile.
    for (const auto& [indexPath, cell] : reuse_.shown()) cell->setEditing(editing, animated);
}

void TableView::userTappedCell(TableViewCell& cell) {
    assertMainQueue("TableView::userTappedCell");
    // Holds the table while the delegate runs, in case didSelectRow releases its last other owner.
    // The selection is stored before that call, so the delegate can deselect the row from there.
    auto self = shared_from_this();
    const auto indexPath = indexPathForCell(cell);
    if (actionsRow_) {
        hideRowActions();
        return;
    }
    if (!indexPath || !allowsSelection_) return;
    selectRow(*indexPath, false);
    if (auto delegate = delegate_.lock()) delegate->didSelectRow(*this, *indexPath);
}

bool TableView::userSwipedRow(IndexPath indexPath) {
    assertMainQueue("TableView::userSwipedRow");
    // Closes earlier actions even when this swipe then shows none.
    hideRowActions();
    if (indexPath.section < 0 || indexPath.row < 0 || indexPath.row >= numberOfRows(indexPath.section)) return false;
    auto source = dataSource_.lock();
    auto delegate = delegate_.lock();
    // A data source that gives no answer lets the row be edited.
    if (!source || !delegate || !source->canEditRow(*this, indexPath).value_or(true)) return false;
    auto actions = delegate->editActionsForRow(*this, indexPath);
    if (actions.empty()) return false;
    actionsRow_ = indexPath;
    actions_ = std::move(actions);
    actionsView_ = std::make_shared<View>();
    actionsView_->setIdentifier("rowActions");
    // The table owns the buttons through actionsView_, so a strong pointer in their actions would
    // keep the table alive through itself.
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    for (size_t i = 0; i < actions_.size(); ++i) {
        auto button = std::make_shared<Button>(actions_[i].title, Button::Type::Custom);
        button->setIdentifier("rowAction" + std::to_string(i));
        button->setBackgroundColor(actions_[i].backgroundColor());
        button->setTitleColor(Color::white());
        button->addAction(ControlEvent::TouchUpInside, [weak, i] {
            if (auto table = weak.lock()) table->runRowAction(i);
        });
        actionsView_->addSubview(button);
    }
    addSubview(actionsView_);
    placeRowActions();
    return true;
}

// Lays the buttons side by side and aligns their strip with the row's right end. Titles fitting in
// 40 and 60 give widths of 70 and 90: in a row 320 wide the strip starts at 160 and the cell moves
// to -160.
void TableView::placeRowActions() {
    if (!actionsView_ || !actionsRow_) return;
    const Rect row = rectForRow(*actionsRow_);
    double x = 0;
    for (const auto& child : actionsView_->subviews()) {
        const double width = child->sizeThatFits({}).width + 2 * kActionPadding;
        child->setFrame({x, 0, width, row.height()});
        x += width;
    }
    actionsView_->setFrame({row.maxX() - x, row.minY(), x, row.height()});
    bringSubviewToFront(*actionsView_);
    // The row slides aside to show its actions, as the finger pushed it: they stand beside its texts, not on them.
    if (auto cell = cellForRow(*actionsRow_)) cell->setFrame({row.minX() - x, row.minY(), row.width(), row.height()});
}

void TableView::runRowAction(size_t index) {
    if (!actionsRow_ || index >= actions_.size()) return;
    // The table, the path and the action are held locally because hideRowActions clears the
    // members and the handler may release the table. Closing first lets the handler delete the row
    // or show new actions undisturbed.
    auto self = shared_from_this();
    const IndexPath indexPath = *actionsRow_;
    const TableViewRowAction action = actions_[index];
    hideRowActions();
    if (action.handler) action.handler(action, indexPath);
}

void TableView::hideRowActions() {
    if (actionsRow_) {
        // Slides the cell back while actionsRow_ still names it. After a load or batch the cells
        // are already recycled, so there is none to move.
        if (auto cell = cellForRow(*actionsRow_)) cell->setFrame(rectForRow(*actionsRow_));
    }
    if (actionsView_) actionsView_->removeFromSuperview();
    actionsView_.reset();
    actionsRow_.reset();
    actions_.clear();
}

void TableView::beginUpdates() {
    assertMainQueue("TableView::beginUpdates");
    // Pairs may nest; only the endUpdates that brings the depth back to 0 applies the batch.
    ++updateDepth_;
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
    assertMainQueue("TableView::deleteRows");
    // Its own pair makes a lone call apply at once, while inside an outer pair it just queues. The
    // data source must already hold the new counts when the outermost pair ends.
    beginUpdates();
    for (const auto& indexPath : indexPaths) pendingUpdates_.push_back({RowUpdate::Kind::Delete, indexPath, animation});
    endUpdates();
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, RowAnimation animation) {
    assertMainQueue("TableView::insertRows");
    beginUpdates();
    for (const auto& indexPath : indexPaths) pendingUpdates_.push_back({RowUpdate::Kind::Insert, indexPath, animation});
    endUpdates();
}

std::string TableView::batchProblem() {
    auto source = dataSource_.lock();
    if (!source) return "the table has no data source";
    const int sections = std::max(0, source->numberOfSections(*this));
    if (sections != numberOfSections()) {
        return "the table has " + std::to_string(numberOfSections()) + " sections but the data source has " + std::to_string(sections);
    }
    // Sections without updates are checked too: their counts must not have changed. Deletes must
    // lie within the old count and inserts within the new one; 5 rows less 2 deletes plus 1 insert
    // must leave 4.
    for (int s = 0; s < sections; ++s) {
        int deleted = 0;
        int inserted = 0;
        const int before = numberOfRows(s);
        const int after = std::max(0, source->numberOfRows(*this, s));
        for (const auto& update : pendingUpdates_) {
            if (update.indexPath.section != s) continue;
            const bool removing = update.kind == RowUpdate::Kind::Delete;
            const int limit = removing ? before : after;
            if (update.indexPath.row < 0 || update.indexPath.row >= limit) {
                return std::string(removing ? "deleting" : "inserting") + " row " + rowName(update.indexPath) +
                       " outside the " + std::to_string(limit) + " rows of section " + std::to_string(s);
            }
            ++(removing ? deleted : inserted);
        }
        const int expected = before - deleted + inserted;
        if (expected != after) {
            return "section " + std::to_string(s) + " should have " + std::to_string(expected) + " rows after the update (" +
                   std::to_string(before) + " - " + std::to_string(deleted) + " + " + std::to_string(inserted) +
                   ") but the data source has " + std::to_string(after);
        }
    }
    // The loop above passes over updates whose section matches none, so those are caught here.
    for (const auto& update : pendingUpdates_) {
        if (update.indexPath.section < 0 || update.indexPath.section >= sections) {
            return "row " + rowName(update.indexPath) + " names a section the table does not have";
        }
    }
    return "";
}

void TableView::endUpdates() {
    assertMainQueue("TableView::endUpdates");
    // Ignores a call without a matching beginUpdates, and waits while an outer pair is open.
    if (updateDepth_ == 0 || --updateDepth_ > 0) return;
    // Counts not read yet leave nothing to check against: the rows simply load.
    const std::string problem = needsReload_ ? "" : batchProblem();
    // Taken out whether or not the batch is accepted, so refused updates cannot slip into the next
    // one. An empty batch has been checked as well, and a changed count still leads to a reload.
    const auto updates = std::exchange(pendingUpdates_, {});
    if (!problem.empty()) {
        systemLog("TableView: refused a batch update: " + problem + "; reloading from the data source");
        refusedUpdates_.push_back(problem);
        reloadData();
        return;
    }
    rowUpdates_.insert(rowUpdates_.end(), updates.begin(), updates.end());
    if (updates.empty()) return;
    // With a load pending the updates are recorded but not applied, since loadData reads counts
    // that already include them.
    if (!needsReload_) applyRowUpdates(updates);
    setNeedsLayout();
}

// Relies on batchProblem having accepted the batch, as sections and rows are indexed here
// unchecked.
void TableView::applyRowUpdates(const std::vector<RowUpdate>& updates) {
    // Deletes name rows as they were, so they go last first; inserts name rows as they will be, so they
    // go first first. The other rows keep their heights, measured or not: only inserted rows are asked.
    // Every cell is asked again at its row's new place; the animations are recorded, not played.
    std::vector<IndexPath> deletes;
    std::vector<IndexPath> inserts;
    for (const auto& update : updates) (update.kind == RowUpdate::Kind::Delete ? deletes : inserts).push_back(update.indexPath);
    std::sort(deletes.begin(), deletes.end());
    std::sort(inserts.begin(), inserts.end());
    // Cells are keyed by path, and the paths are about to name other rows.
    for (const auto& reused : reuse_.keys()) recycle(reused);
    auto delegate = delegate_.lock();
    // From A B C D, deleting rows 1 and 3 takes out D, then B, leaving A C; going upwards, row 3
    // would be gone by its turn. Inserting at 0 and 2 then gives X A C and X A Y C, each new row
    // at its final place.
    for (auto it = deletes.rbegin(); it != deletes.rend(); ++it) {
        removeRow(sections_[static_cast<size_t>(it->section)], static_cast<size_t>(it->row));
        sectionChanged(it->section);
    }
    for (const auto& inserted : inserts) {
        insertRow(sections_[static_cast<size_t>(inserted.section)], inserted, delegate.get());
        sectionChanged(inserted.section);
    }
    if (selectedRow_ && selectedRow_->row >= numberOfRows(selectedRow_->section)) selectedRow_.reset();
    hideRowActions();
}

// Lists the row count of each section: three sections of 3, 0 and 5 rows read " rows [3,0,5]",
// followed by the scroll view's details.
std::string TableView::dumpDetails() const {
    std::string rows;
    for (int s = 0; s < numberOfSections(); ++s) rows += (s ? "," : "") + std::to_string(numberOfRows(s));
    return " rows [" + rows + "]" + ScrollView::dumpDetails();
}

}  // namespace platform::ui
