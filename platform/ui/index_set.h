#pragma once
// Item positions of a one-section list, ascending and without repeats (what an insertion names).
#include <set>

namespace platform::ui {

using IndexSet = std::set<int>;

}  // namespace platform::ui
