#pragma once
// Finders scoped to one table row, for screens whose rows repeat the same identifiers (a post's header,
// footer, ...): the row's cell scrolled into view, then the views inside it by identifier, their texts,
// whether they show, and taps on them through the robot. A failed find fails the test with the cell's
// dump and answers nullptr ("" for a text).
#include <memory>
#include <string>

#include "platform/ui/index_path.h"
#include "tests/support/ui/ui_robot.h"

namespace platform::ui {
class TableView;
class TableViewCell;
class View;
}  // namespace platform::ui

namespace tandivo::test {

class RowFinder {
public:
    RowFinder(UiRobot& robot, std::shared_ptr<platform::ui::TableView> table, platform::ui::IndexPath indexPath);

    // The row's cell, scrolled into view (nullptr, with a failure, when the table has no such row).
    std::shared_ptr<platform::ui::TableViewCell> cell();
    template <class Cell>
    std::shared_ptr<Cell> cell() {
        return std::dynamic_pointer_cast<Cell>(cell());
    }

    // The one view inside the row's cell with that identifier.
    std::shared_ptr<platform::ui::View> find(const std::string& identifier);
    // What that view shows as text (a label's text, a button's title).
    std::string text(const std::string& identifier);
    // Whether that view shows: neither it nor anything between it and the cell is hidden.
    bool shows(const std::string& identifier);
    // Taps that view with the robot's hit-testing.
    bool tap(const std::string& identifier);

private:
    UiRobot& robot_;
    std::shared_ptr<platform::ui::TableView> table_;
    platform::ui::IndexPath indexPath_;
};

}  // namespace tandivo::test
