#pragma once
// What a table asks its delegate about sizes and header views, and tells it about selection and
// scrolling. Every question may go unanswered (nullopt, nullptr): the table's own settings apply. Held
// weakly; called on the main queue.
#include <memory>
#include <optional>

#include "platform/ui/index_path.h"
#include "platform/ui/scroll_view_delegate.h"

namespace platform::ui {

class TableView;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    // TableView::kAutomaticDimension asks the table to measure the cell.
    virtual std::optional<double> heightForRow(TableView&, IndexPath) { return std::nullopt; }
    virtual std::optional<double> heightForHeader(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::optional<double> heightForFooter(TableView&, int /*section*/) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForHeader(TableView&, int /*section*/) { return nullptr; }
    virtual std::shared_ptr<View> viewForFooter(TableView&, int /*section*/) { return nullptr; }
    virtual void didSelectRow(TableView&, IndexPath) {}
    virtual void didDeselectRow(TableView&, IndexPath) {}
};

}  // namespace platform::ui
