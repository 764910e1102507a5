#pragma once
// The place of a row in a table: section and row. Plain value, any thread.
#include <compare>

namespace platform::ui {

struct IndexPath {
    int section = 0;
    int row = 0;
    auto operator<=>(const IndexPath&) const = default;
};

}  // namespace platform::ui
