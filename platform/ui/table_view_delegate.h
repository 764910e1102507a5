#pragma once
// What a table asks its delegate about sizes and header views, and tells it about selection and
// scrolling. Every question may go unanswered (nullopt, nullptr): the table's own settings apply. Held
// weakly; called on the main queue.
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view_delegate.h"
#include "platform/ui/table_view_row_action.h"

namespace platform::ui {

class TableView;
class TableViewCell;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // TableView::kAutomaticDimension asks the table to measure the cell.
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    // The height an automatic row counts at until its cell is measured; unanswered (or not above 0): the
    // table's estimate.
    virtual std::optional<double> estimatedHeightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int /*section*/) { return nullptr; }
    // The cell has its frame and is about to show.
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) {}
    // The buttons a swipe on the row reveals (asked only when the row may be edited); none: nothing shows.
    virtual std::vector<TableViewRowAction> editActionsForRow(TableView&, IndexPath) { return {}; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

}  // namespace platform::ui
