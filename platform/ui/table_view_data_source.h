#pragma once
// Where a table gets its rows: counts, the cell of each row (asked only when the row comes into view) and
// section titles. Held weakly by the table; called on the main queue.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/index_path.h"

namespace platform::ui {

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    // Usually a cell from TableView::dequeueReusableCell, filled for the row.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath indexPath) = 0;
    virtual std::optional<std::string> titleForHeader(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<std::string> titleForFooter(TableView&, int /*section*/) { return std::nullopt; }
    // Whether a swipe may reveal the row's actions; unanswered means yes.
    virtual std::optional<bool> canEditRow(TableView&, IndexPath) { return std::nullopt; }
};

}  // namespace platform::ui
