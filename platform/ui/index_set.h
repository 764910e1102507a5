#pragma once
// Item positions of a one-section list, ascending and without repeats (what an insertion names), and the
// one way a list takes new entries at them.
#include <algorithm>
#include <cstddef>
#include <set>
#include <vector>

namespace platform::ui {

using IndexSet = std::set<int>;

// Grows list by one entry per index; the entry at each index (a position in the grown list, all of them
// within it) comes from take(index), called from the last index to the first. The old entries keep their
// order around the new ones. One pass from the end that stops below the first index, so entries before it
// are not touched.
template <class T, class Take>
void insertAtIndexes(std::vector<T>& list, const IndexSet& indexes, Take take) {
    size_t old = list.size();
    size_t end = old + indexes.size();
    list.resize(end);
    for (auto next = indexes.rbegin(); next != indexes.rend(); ++next) {
        // The old entries above this index move up as one block, then the new entry takes its place.
        const auto at = static_cast<size_t>(*next);
        const size_t above = end - at - 1;
        std::move_backward(list.begin() + static_cast<std::ptrdiff_t>(old - above),
                           list.begin() + static_cast<std::ptrdiff_t>(old), list.begin() + static_cast<std::ptrdiff_t>(end));
        old -= above;
        end = at;
        list[at] = take(*next);
    }
}

}  // namespace platform::ui
