/*
 * Keeps the row heights in a treap ordered by row number, where each node carries the row count
 * and height sum of its subtree. Inserting, erasing, measuring and finding offsets therefore walk
 * down the tree, in expected logarithmic time, instead of passing over all rows. Nodes link by
 * index into nodes_, and erased slots are reused through free_.
 */
#include "platform/ui/row_heights.h"

#include <utility>

namespace platform::ui {

uint32_t RowHeights::nextPriority() {
    // A fixed sequence well spread over its range: the same list is always the same tree.
    uint64_t z = (draw_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Recomputes a node from its children, so they must be up to date first. Any change of child or
// height needs this from the changed node up to the root.
void RowHeights::pull(Index node) {
    Node& n = nodes_[node];
    n.count = static_cast<uint32_t>(1 + count(n.left) + count(n.right));
    n.sum = sum(n.left) + n.height + sum(n.right);
}

// Puts the first rows of the tree in one part and the rest in the other. Splitting at 3 under a
// root with one row on its left leaves 3 - 1 - 1 = 1 row to take from the right.
std::pair<RowHeights::Index, RowHeights::Index> RowHeights::split(Index tree, size_t rows) {
    if (tree == kNone) return {kNone, kNone};
    const size_t before = count(nodes_[tree].left);
    if (rows <= before) {
        const auto [first, rest] = split(nodes_[tree].left, rows);
        nodes_[tree].left = rest;
        pull(tree);
        return {first, tree};
    }
    const auto [first, rest] = split(nodes_[tree].right, rows - before - 1);
    nodes_[tree].right = first;
    pull(tree);
    return {tree, rest};
}

// Rows of first stay ahead of those of second. The higher priority becomes the root, which keeps
// the tree balanced in expectation.
RowHeights::Index RowHeights::join(Index first, Index second) {
    if (first == kNone) return second;
    if (second == kNone) return first;
    if (nodes_[first].priority >= nodes_[second].priority) {
        nodes_[first].right = join(nodes_[first].right, second);
        pull(first);
        return first;
    }
    nodes_[second].left = join(first, nodes_[second].left);
    pull(second);
    return second;
}

void RowHeights::insert(size_t row, double height, bool estimate) {
    Index made;
    if (free_.empty()) {
        made = static_cast<Index>(nodes_.size());
        nodes_.emplace_back();
    } else {
        made = free_.back();
        free_.pop_back();
        nodes_[made] = Node{};
    }
    nodes_[made].priority = nextPriority();
    nodes_[made].estimated = estimate;
    nodes_[made].height = height;
    // Joining with an empty tree returns the node without a pull, so its sum has to be right
    // already.
    nodes_[made].sum = height;
    const auto [first, rest] = split(root_, row);
    root_ = join(join(first, made), rest);
}

// A row past the end leaves taken empty, and the parts are joined back unchanged.
void RowHeights::erase(size_t row) {
    const auto [first, rest] = split(root_, row);
    const auto [taken, after] = split(rest, 1);
    if (taken != kNone) free_.push_back(taken);
    root_ = join(first, after);
}

RowHeights::Index RowHeights::node(size_t row) const {
    Index at = root_;
    while (at != kNone) {
        const size_t before = count(nodes_[at].left);
        if (row == before) return at;
        if (row < before) {
            at = nodes_[at].left;
        } else {
            row -= before + 1;
            at = nodes_[at].right;
        }
    }
    return kNone;
}

double RowHeights::operator[](size_t row) const {
    const Index at = node(row);
    return at == kNone ? 0 : nodes_[at].height;
}

bool RowHeights::estimated(size_t row) const {
    const Index at = node(row);
    return at != kNone && nodes_[at].estimated;
}

// The row must exist in the tree, as there is no check for an empty one; measure makes sure of it.
void RowHeights::measureIn(Index tree, size_t row, double height) {
    const size_t before = count(nodes_[tree].left);
    if (row < before) {
        measureIn(nodes_[tree].left, row, height);
    } else if (row == before) {
        nodes_[tree].height = height;
        nodes_[tree].estimated = false;
    } else {
        measureIn(nodes_[tree].right, row - before - 1, height);
    }
    pull(tree);
}

void RowHeights::measure(size_t row, double height) {
    if (row < size()) measureIn(root_, row, height);
}

// Heights 10, 20 and 30 give 30 for row 2; a row at or past the end gives the total, 60.
double RowHeights::top(size_t row) const {
    double above = 0;
    Index at = root_;
    while (at != kNone) {
        const Node& n = nodes_[at];
        const size_t before = count(n.left);
        if (row <= before) {
            at = n.left;
        } else {
            above += sum(n.left) + n.height;
            row -= before + 1;
            at = n.right;
        }
    }
    return above;
}

// Counts the rows at the start of the list that pass. The test must hold up to some row and fail
// from there on, because one passing node counts its whole left subtree unasked.
template <class Passes>
size_t RowHeights::leading(Passes passes) const {
    size_t rows = 0;
    double above = 0;
    Index at = root_;
    while (at != kNone) {
        const Node& n = nodes_[at];
        const double top = above + sum(n.left);
        // The end is summed in the same grouping as the step below and in top(), so rounding comes
        // out alike.
        if (passes(top, above + (sum(n.left) + n.height))) {
            above += sum(n.left) + n.height;
            rows += count(n.left) + 1;
            at = n.right;
        } else {
            at = n.left;
        }
    }
    return rows;
}

// For heights 10, 20 and 30, y = 15 gives 1, the row that spans 10 to 30; past the last end it
// gives the row count.
size_t RowHeights::firstEndingBelow(double y) const {
    return leading([y](double, double end) { return end <= y; });
}

// With the same heights, y = 30 gives 2, as row 2 starts exactly there and does not count.
size_t RowHeights::startingAbove(double y) const {
    return leading([y](double top, double) { return top < y; });
}

}  // namespace platform::ui
