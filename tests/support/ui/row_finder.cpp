/*
 * Looks views up by identifier inside a single table row, so equal identifiers in other rows
 * cannot make a lookup ambiguous. Each lookup has the robot scroll the row in and hand over its
 * cell, then walks the cell's subtree on the main queue; the text, visibility and tap answers
 * build on that lookup.
 */
#include "tests/support/ui/row_finder.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view.h"

namespace tandivo::test {
namespace {

void collect(const std::shared_ptr<platform::ui::View>& view, const std::string& identifier,
             std::vector<std::shared_ptr<platform::ui::View>>& found) {
    // The root is tested too, and hidden views are collected, which lets shows() answer false for
    // a hidden view instead of failing.
    if (view->identifier() == identifier) found.push_back(view);
    for (const auto& child : view->subviews()) collect(child, identifier, found);
}

}  // namespace

RowFinder::RowFinder(UiRobot& robot, std::shared_ptr<platform::ui::TableView> table, platform::ui::IndexPath indexPath)
    : robot_(robot), table_(std::move(table)), indexPath_(indexPath) {}

std::shared_ptr<platform::ui::TableViewCell> RowFinder::cell() { return robot_.shownCell(table_, indexPath_); }

std::shared_ptr<platform::ui::View> RowFinder::find(const std::string& identifier) {
    const auto shown = cell();
    // shownCell() has already recorded the failure.
    if (!shown) return nullptr;
    std::vector<std::shared_ptr<platform::ui::View>> found;
    robot_.onMain([&] { collect(shown, identifier, found); });
    if (found.size() == 1) return found.front();
    ADD_FAILURE() << found.size() << " views \"" << identifier << "\" in row " << indexPath_.section << "/"
                  << indexPath_.row << " (" << shown->kindName() << ")\n" << robot_.dump();
    return nullptr;
}

std::string RowFinder::text(const std::string& identifier) {
    const auto view = find(identifier);
    std::string shown;
    if (view) robot_.onMain([&] { shown = view->displayedText(); });
    return shown;
}

bool RowFinder::shows(const std::string& identifier) {
    const auto view = find(identifier);
    if (!view) return false;
    const auto row = cell();
    bool visible = true;
    robot_.onMain([&] {
        // A view with a clear flag of its own still counts as not showing when a container below
        // the cell is hidden; the cell's flag is not read.
        for (auto v = view; v && v != row; v = v->superview()) visible = visible && !v->hidden();
    });
    return visible;
}

bool RowFinder::tap(const std::string& identifier) {
    const auto view = find(identifier);
    return view && robot_.tap(view);
}

}  // namespace tandivo::test
