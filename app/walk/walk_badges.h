#pragma once
// The screens walks' look at count badges: every badge row a list shows given one count through the setter
// its screen uses, so that a step shows each badge beside its name at the smallest count and at a long one.
// The screen's own counts come back when it next reloads. Main queue.
#include <cstdint>
#include <string>

namespace platform::ui {
class TableView;
}  // namespace platform::ui

namespace tandivo::app {

// Gives count to every badge row table shows and lays it out: "" when it shows `rows` of them, else why not.
std::string showEveryBadge(platform::ui::TableView& table, int64_t count, size_t rows);

}  // namespace tandivo::app
