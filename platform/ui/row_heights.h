#pragma once
// The heights of a list's rows in order, each measured or still an estimate, and where each row starts. Held in
// a balanced tree whose nodes know the rows and the height below them, so putting a row in or taking one out
// anywhere (a page of older rows at the top), measuring a row and finding a row's top or the row at an offset
// cost the logarithm of the rows: a list of any length costs as much as a short one. Heights are not negative.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::ui {

class RowHeights {
public:
    size_t size() const { return count(root_); }
    bool empty() const { return root_ == kNone; }
    double operator[](size_t row) const;
    // Whether row's height is an estimate not measured yet.
    bool estimated(size_t row) const;
    void insert(size_t row, double height, bool estimate = false);
    void erase(size_t row);
    // row's height as measured: no longer an estimate.
    void measure(size_t row, double height);

    // Where row starts: the heights of the rows before it together; top(size()) is total().
    double top(size_t row) const;
    double total() const { return sum(root_); }
    // The first row that ends below y (size() when none does).
    size_t firstEndingBelow(double y) const;
    // How many rows start above y: the rows from firstEndingBelow(top) to this one before bottom are those
    // between the two.
    size_t startingAbove(double y) const;

private:
    using Index = uint32_t;
    static constexpr Index kNone = UINT32_MAX;
    struct Node {
        Index left = kNone;
        Index right = kNone;
        // A node lies above its children in this order: drawn for each new node, it keeps the tree's depth
        // near the logarithm of its size in whatever order rows come.
        uint32_t priority = 0;
        uint32_t count = 1;
        bool estimated = false;
        double height = 0;
        double sum = 0;
    };

    size_t count(Index node) const { return node == kNone ? 0 : nodes_[node].count; }
    double sum(Index node) const { return node == kNone ? 0 : nodes_[node].sum; }
    // Counts and sums node again from its children.
    void pull(Index node);
    // The first rows rows of tree, and the rest.
    std::pair<Index, Index> split(Index tree, size_t rows);
    Index join(Index first, Index second);
    Index node(size_t row) const;
    // How many rows from the first pass passes(top, end), which a row passes only when every row before it does.
    template <class Passes>
    size_t leading(Passes passes) const;
    void measureIn(Index tree, size_t row, double height);
    uint32_t nextPriority();

    std::vector<Node> nodes_;
    std::vector<Index> free_;
    Index root_ = kNone;
    uint64_t draw_ = 0;
};

}  // namespace platform::ui
