/*
 * Puts one unread count on the badge rows a table currently shows, so that their badges can be
 * viewed together, and reports when their number is not the expected one.
 */
#include "app/walk/walk_badges.h"

#include <memory>

#include "platform/ui/table_view.h"
#include "posts_ui/MySectionBadgeTableViewCell.h"
#include "shell/MyLateralMenuMainTableViewCell.h"

namespace tandivo::app {

// The first layout brings the visible cells up to date before they are read; rows scrolled out of
// view are not counted, so the expected number means visible badge rows.
std::string showEveryBadge(platform::ui::TableView& table, int64_t count, size_t rows) {
    table.layoutIfNeeded();
    size_t given = 0;
    for (const auto& cell : table.visibleCells()) {
        if (auto menuRow = std::dynamic_pointer_cast<MyLateralMenuMainTableViewCell>(cell)) {
            menuRow->setUnreadNum(count);
            ++given;
        } else if (auto sectionRow = std::dynamic_pointer_cast<MySectionBadgeTableViewCell>(cell)) {
            sectionRow->setUnreadNum(count);
            ++given;
        }
    }
    table.layoutIfNeeded();
    if (given == rows) return "";
    return "the list shows " + std::to_string(given) + " badge rows, not " + std::to_string(rows);
}

}  // namespace tandivo::app
