// The collection view on its own: heights it cannot use, where scrolling to an item puts it (upright and
// inverted), an insertion the data source does not agree with, and how a list takes entries at an index set.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/log.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/view_controller.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Items as high as the numbers in heights, in plain cells.
class Heights : public CollectionViewDataSource {
public:
    int numberOfItems(CollectionView&) override { return static_cast<int>(heights.size()); }
    // Heights go out unchecked, negative and infinite ones included, so that the list itself has
    // to deal with them.
    double heightForItem(CollectionView&, int item) override { return heights[static_cast<size_t>(item)]; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& list, int) override {
        // The name must be the one ListScreen registers; the item number does not matter, as cells
        // differ only in height.
        return list.dequeueReusableCell("plain");
    }
    // Tests change this directly; the list learns of it through setDataSource() or insertItems().
    std::vector<double> heights;
};

// A full-screen list (375 × 667) over Heights.
class ListScreen : public ViewController {
public:
    std::shared_ptr<CollectionView> list = std::make_shared<CollectionView>();
    std::shared_ptr<Heights> items = std::make_shared<Heights>();

protected:
    void viewDidLoad() override {
        list->setIdentifier("list");
        list->setFrame(view()->bounds());
        // Registered before any data source is set, because cellForItem() asks for this kind as
        // soon as the list needs a cell.
        list->registerCell<CollectionViewCell>("plain");
        view()->addSubview(list);
    }
};

class CollectionViewTest : public UiTest {
public:
    // The list starts without a data source, so a test has to call show() before it measures
    // anything.
    void SetUp() override { screen = showAsRoot<ListScreen>(); }
    void show(std::vector<double> heights, bool inverted) {
        onMain([&] {
            // The heights are in place before the data source is set, which makes the list read
            // them; calling show() again with other heights works the same way.
            screen->items->heights = std::move(heights);
            screen->list->setInverted(inverted);
            screen->list->setDataSource(screen->items);
        });
        robot.drain();
    }
    Rect shown(int item) {
        // Stays empty when the item has no cell, so a comparison with a real rectangle also proves
        // that the item is on screen.
        Rect rect;
        onMain([&] {
            if (auto cell = screen->list->cellForItem(item)) rect = cell->convertToWindow(Rect{{0, 0}, cell->frame().size});
        });
        return rect;
    }
    std::shared_ptr<ListScreen> screen;
};

TEST(InsertAtIndexes, NewEntriesLandAtTheirIndexesAndOldOnesKeepTheirOrder) {
    struct Case {
        std::vector<int> list;
        IndexSet indexes;
        std::vector<int> grown;  // new entries are 100 + their index
    };
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{}, {0, 1, 2}, {100, 101, 102}},
        {{1, 2, 3}, {}, {1, 2, 3}},
        {{1, 2, 3}, {3}, {1, 2, 3, 103}},
        {{1, 2, 3}, {0, 1}, {100, 101, 1, 2, 3}},
        {{1, 2, 3}, {1, 3}, {1, 101, 2, 103, 3}},
        {{1, 2, 3}, {3, 4}, {1, 2, 3, 103, 104}},
        {{1, 2, 3}, {0, 2, 4, 5}, {100, 1, 102, 2, 104, 105, 3}},
    };
    for (const Case& c : cases) {
        std::vector<int> list = c.list;
        std::vector<int> taken;
        // Indexes are places in the grown list: {1, 2, 3} with {1, 3} becomes 1, 101, 2, 103, 3.
        // An index may therefore lie past the old end, as 3 and 4 do for three entries.
        insertAtIndexes(list, c.indexes, [&](int index) {
            taken.push_back(index);
            return 100 + index;
        });
        EXPECT_EQ(list, c.grown);
        // The order of the calls is part of the contract: a caller can hand over its new entries
        // by taking them off the back of its own list.
        EXPECT_EQ(taken, std::vector<int>(c.indexes.rbegin(), c.indexes.rend())) << "last index first";
    }
}

TEST_F(CollectionViewTest, AHeightThatCannotBeUsedCountsAsZeroAndIsLogged) {
    // Not-a-number is false in every ordered comparison, so a check for heights below zero would
    // let it through; infinity would spoil the position of each later item.
    for (double bad : {-5.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(bad);
        platform::LogCapture log;
        show({10, bad, 20}, false);
        onMain([&] {
            EXPECT_EQ(screen->list->heightForItem(1), 0);
            // The bad item takes no room: item 2 starts at 10 + 0, and the content is 10 + 0 + 20
            // = 30 high.
            EXPECT_EQ(screen->list->frameForItem(2).minY(), 10);
            EXPECT_EQ(screen->list->contentSize().height, 30);
        });
        EXPECT_TRUE(log.contains("CollectionView: item 1 has the height ")) << log.lines().size();
        EXPECT_EQ(shown(2), (Rect{0, 10, 375, 20}));

        // An inserted item is read the same way.
        onMain([&] {
            // The source grows before the list is told, because the list compares the source's
            // count with the number of indexes. The new entry is bad too, so the height stays 30.
            screen->items->heights.insert(screen->items->heights.begin(), bad);
            EXPECT_TRUE(screen->list->insertItems({0}, false));
            EXPECT_EQ(screen->list->contentSize().height, 30);
        });
        // The same capture already holds the message about item 1; naming item 0 ties this one to
        // the insertion.
        EXPECT_TRUE(log.contains("CollectionView: item 0 has the height "));
    }
}

TEST_F(CollectionViewTest, ScrollingToAnItemPutsItWhereAsked) {
    std::vector<double> heights;
    // Heights run from 30 to 119. Item 40 gets 30 + 1480 % 90 = 70 and lies far from both ends, so
    // the scroll range does not cut any of the positions below.
    for (int i = 0; i < 300; ++i) heights.push_back(30 + (i * 37) % 90);
    struct Case {
        bool inverted;
        CollectionView::ScrollPosition position;
        double top;  // where item 40 then starts in the window
    };
    // With a height of 70, the tops upright are 0, 667 − 70 = 597 and 333.5 − 35 = 298.5;
    // inverted, the first two change places and the centred one stays.
    const std::vector<Case> cases = {
        {false, CollectionView::ScrollPosition::Top, 0},
        {false, CollectionView::ScrollPosition::Bottom, 667 - heights[40]},
        {false, CollectionView::ScrollPosition::CenteredVertically, 333.5 - heights[40] / 2},
        // Upside down, the item's start edge (towards item 0) is its lower one.
        {true, CollectionView::ScrollPosition::Top, 667 - heights[40]},
        {true, CollectionView::ScrollPosition::Bottom, 0},
        {true, CollectionView::ScrollPosition::CenteredVertically, 333.5 - heights[40] / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inverted ? "inverted " : "upright ") + std::to_string(static_cast<int>(c.position)));
        show(heights, c.inverted);
        onMain([&] { screen->list->scrollToItem(40, c.position, false); });
        EXPECT_EQ(shown(40).minY(), c.top);
    }
    // Within the range: the newest item of an inverted list cannot go to the top of the screen.
    onMain([&] { screen->list->scrollToItem(0, CollectionView::ScrollPosition::Bottom, false); });
    EXPECT_EQ(shown(0).maxY(), 667);
    // An item that does not exist moves nothing.
    platform::LogCapture log;
    // The items run from 0 to 299, so 300 is the first number past the end.
    onMain([&] { screen->list->scrollToItem(300, CollectionView::ScrollPosition::Top, false); });
    EXPECT_EQ(shown(0).maxY(), 667);
    EXPECT_TRUE(log.contains("no item 300 to scroll to among 300"));
}

TEST_F(CollectionViewTest, AnInsertionTheDataSourceDoesNotAgreeWithIsRefusedAndTheListReloads) {
    show({10, 20, 30}, true);
    platform::LogCapture log;
    onMain([&] {
        // The source goes from three items to five while only one index is announced, so the list
        // cannot tell where the other came from.
        screen->items->heights = {5, 10, 20, 30, 40};
        EXPECT_FALSE(screen->list->insertItems({0}, false));
        EXPECT_EQ(screen->list->refusedUpdates().back(), "the list had 3 items and has 5, but 1 were inserted");
        EXPECT_EQ(screen->list->numberOfItems(), 5) << "reloaded from the data source";
        // All five heights are read again: 5 + 10 + 20 + 30 + 40 = 105.
        EXPECT_EQ(screen->list->contentSize().height, 105);
        // Now the counts agree, five and one more, so it is the index that is refused: six items
        // end at 5.
        screen->items->heights.push_back(50);
        EXPECT_FALSE(screen->list->insertItems({6}, false));
        EXPECT_EQ(screen->list->refusedUpdates().back(), "index 6 is outside the 6 items");
    });
    EXPECT_TRUE(log.contains("CollectionView: refused an insertion: the list had 3 items and has 5"));
    // Inverted, item 0 stands on the window's lower edge: 667 − 5 = 662.
    EXPECT_EQ(shown(0), (Rect{0, 662, 375, 5}));
}

}  // namespace
}  // namespace tandivo::test
