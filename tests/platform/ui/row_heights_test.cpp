// Row heights kept in a tree: where rows start and which rows lie at an offset, after rows go in and out
// anywhere and are measured, as a plain list of the same heights summed row by row says.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ui/row_heights.h"
#include "tests/support/test_world.h"

namespace tandivo::test {
namespace {

using platform::ui::RowHeights;

TEST(RowHeightsTest, TopsAndTheRowsAtAnOffsetCountEdgesAndEmptyRowsAsTheListDoes) {
    // Rows of 10, 20, 0 and 30: they start at 0, 10, 30 and 30, and end at 60.
    RowHeights rows;
    rows.insert(0, 30);
    rows.insert(0, 10);
    rows.insert(1, 0);
    rows.insert(1, 20);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], 10);
    EXPECT_EQ(rows[2], 0);
    const std::vector<double> tops{0, 10, 30, 30, 60};
    for (size_t row = 0; row < tops.size(); ++row) EXPECT_EQ(rows.top(row), tops[row]) << "row " << row;
    EXPECT_EQ(rows.total(), 60);

    struct Case {
        double y;
        size_t endingBelow;
        size_t startingAbove;
    };
    for (const Case& c : {Case{-1, 0, 0}, Case{0, 0, 0}, Case{0.5, 0, 1}, Case{10, 1, 1}, Case{29.5, 1, 2},
                          Case{30, 3, 2}, Case{30.5, 3, 4}, Case{60, 4, 4}, Case{100, 4, 4}}) {
        EXPECT_EQ(rows.firstEndingBelow(c.y), c.endingBelow) << "at " << c.y;
        EXPECT_EQ(rows.startingAbove(c.y), c.startingAbove) << "at " << c.y;
    }

    rows.erase(1);
    EXPECT_EQ(rows.top(3), 40) << "10, 0 and 30 are left";
    EXPECT_EQ(rows.firstEndingBelow(10), 2u) << "the empty row ends at 10 too";
}

TEST(RowHeightsTest, EstimatesStayUntilMeasured) {
    RowHeights rows;
    rows.insert(0, 50, true);
    rows.insert(1, 44);
    EXPECT_TRUE(rows.estimated(0));
    EXPECT_FALSE(rows.estimated(1));
    rows.measure(0, 62);
    EXPECT_FALSE(rows.estimated(0));
    EXPECT_EQ(rows.top(1), 62);
    EXPECT_EQ(rows.total(), 106);
}

// Pages going in at the top, rows appended, removed and measured anywhere, in an order drawn from the seed; the
// heights are halves, whose sums are exact in any order, so the two must agree exactly.
TEST(RowHeightsTest, AgreesWithAListSummedRowByRowThroughPagesRemovalsAndMeasures) {
    std::mt19937_64 draw(TestWorld::seedFromEnvironment());
    const auto below = [&](size_t n) { return static_cast<size_t>(draw() % n); };
    const auto height = [&] { return static_cast<double>(below(200)) / 2; };
    RowHeights rows;
    std::vector<double> list;
    std::vector<bool> estimated;
    for (int step = 0; step < 600; ++step) {
        const size_t kind = below(10);
        if (kind < 2) {
            for (int n = 0; n < 25; ++n) {
                const double h = height();
                rows.insert(0, h, true);
                list.insert(list.begin(), h);
                estimated.insert(estimated.begin(), true);
            }
        } else if (kind < 4 || list.empty()) {
            const double h = height();
            rows.insert(list.size(), h);
            list.push_back(h);
            estimated.push_back(false);
        } else if (kind < 6) {
            const size_t at = below(list.size() + 1);
            const double h = height();
            rows.insert(at, h);
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), h);
            estimated.insert(estimated.begin() + static_cast<std::ptrdiff_t>(at), false);
        } else if (kind < 8) {
            const size_t at = below(list.size());
            rows.erase(at);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
            estimated.erase(estimated.begin() + static_cast<std::ptrdiff_t>(at));
        } else {
            const size_t at = below(list.size());
            const double h = height();
            rows.measure(at, h);
            list[at] = h;
            estimated[at] = false;
        }

        ASSERT_EQ(rows.size(), list.size()) << "step " << step;
        double top = 0;
        for (size_t row = 0; row < list.size(); ++row) {
            ASSERT_EQ(rows.top(row), top) << "step " << step << " row " << row;
            ASSERT_EQ(rows[row], list[row]) << "step " << step << " row " << row;
            ASSERT_EQ(rows.estimated(row), estimated[row]) << "step " << step << " row " << row;
            top += list[row];
        }
        ASSERT_EQ(rows.total(), top) << "step " << step;
        // Offsets on the rows' edges and between them.
        for (int probe = 0; probe < 8; ++probe) {
            const double y = static_cast<double>(below(static_cast<size_t>(2 * top) + 3)) / 2 - 0.5;
            size_t endingBelow = 0;
            size_t startingAbove = 0;
            double at = 0;
            for (const double h : list) {
                if (at + h <= y) ++endingBelow;
                if (at < y) ++startingAbove;
                at += h;
            }
            ASSERT_EQ(rows.firstEndingBelow(y), endingBelow) << "step " << step << " at " << y;
            ASSERT_EQ(rows.startingAbove(y), startingAbove) << "step " << step << " at " << y;
        }
    }
}

}  // namespace
}  // namespace tandivo::test
