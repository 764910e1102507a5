// The carousel: views only for the items around the current one, spare views offered back, the layouts
// and their spacing, options asked of the delegate with the carousel's defaults, and a tap that makes an
// item current and selects it.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/carousel.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// count items of 100 × 80 points; records which item got a spare view, and what the delegate hears.
class Items : public CarouselDataSource, public CarouselDelegate {
public:
    explicit Items(int count) : count(count) {}

    int numberOfItems(Carousel&) override { return count; }
    // Each request is recorded before the spare is looked at, so reused is the part of asked that
    // came with a spare view. The width of 100 set here is what the spacing multiplies in the
    // tests below.
    std::shared_ptr<View> viewForItem(Carousel&, int index, std::shared_ptr<View> reusing) override {
        asked.push_back(index);
        if (reusing) reused.push_back(index);
        auto view = reusing ? reusing : std::make_shared<View>(Rect{0, 0, 100, 80});
        view->setIdentifier("item" + std::to_string(index));
        return view;
    }
    // The default is noted even when values holds another answer, so a test can check what the
    // carousel offered and what it did with the reply separately.
    double valueForOption(Carousel&, CarouselOption option, double defaultValue) override {
        defaults[option] = defaultValue;
        const auto chosen = values.find(option);
        return chosen == values.end() ? defaultValue : chosen->second;
    }
    void didSelectItem(Carousel& carousel, int index) override {
        selected.push_back(index);
        // Read inside the callback, because only here does the order show: once the tap is over,
        // the index would be the same whichever came first.
        currentWhenSelected = carousel.currentItemIndex();
    }

    int count;
    std::vector<int> asked;
    std::vector<int> reused;
    std::map<CarouselOption, double> defaults;
    std::map<CarouselOption, double> values;
    std::vector<int> selected;
    // Stays -1, which is no item's index, until a selection arrives.
    int currentWhenSelected = -1;
};

class CarouselTest : public UiTest {
public:
    // A carousel of type over items, 375 × 300 at the top of a plain root screen.
    void show(Carousel::Type type) {
        // A second call builds a new carousel and root screen but keeps items, so its records and
        // chosen values carry over unless the test clears them.
        onMain([&] {
            auto root = ViewController::create<ViewController>();
            carousel = std::make_shared<Carousel>();
            carousel->setIdentifier("carousel");
            carousel->setFrame({0, 0, 375, 300});
            carousel->setDataSource(items);
            carousel->setDelegate(items);
            carousel->setType(type);
            root->view()->addSubview(carousel);
            application().mainWindow()->setRootViewController(root);
        });
        robot.drain();
        onMain([&] { application().layoutNow(); });
    }
    // An item without a view gives -1, so the distance between two centres means something only
    // while both items have views.
    double centreX(int index) {
        double x = -1;
        onMain([&] { x = carousel->itemView(index) ? carousel->itemView(index)->center().x : -1; });
        return x;
    }

    // Made with the fixture, so option values a test sets before show() are there when the
    // carousel first asks.
    std::shared_ptr<Items> items = std::make_shared<Items>(10);
    std::shared_ptr<Carousel> carousel;
};

TEST_F(CarouselTest, OnlyItemsAroundTheCurrentOneHaveViewsAndTheOthersAreOfferedBack) {
    show(Carousel::Type::Linear);
    // Five visible items reach two to each side; around item 0 the places -2 and -1 do not exist
    // and are not wrapped round to 8 and 9, which leaves 0, 1 and 2.
    EXPECT_EQ(items->asked, (std::vector<int>{0, 1, 2})) << "five visible items around item 0";
    EXPECT_TRUE(items->reused.empty());
    items->asked.clear();

    onMain([&] { carousel->scrollToItem(5); });
    // The new range 3 to 7 shares nothing with 0 to 2, so three spares meet five requests: 3, 4
    // and 5 take them, and 6 and 7 get new views.
    EXPECT_EQ(items->asked, (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(items->reused, (std::vector<int>{3, 4, 5})) << "the three views that went out of sight";
    onMain([&] {
        EXPECT_EQ(carousel->currentItemIndex(), 5);
        EXPECT_FALSE(carousel->itemView(2));
        EXPECT_EQ(carousel->subviews().size(), 5u);
    });

    items->asked.clear();
    items->reused.clear();
    onMain([&] { carousel->reloadData(); });
    EXPECT_EQ(items->reused, (std::vector<int>{3, 4, 5, 6, 7})) << "a reload offers every view shown";

    // Fewer items: the current one is kept within them; none: no current item and nothing moves.
    items->count = 4;
    // Item 5 no longer exists among four, so the current item becomes the last one, 3.
    onMain([&] { carousel->reloadData(); });
    onMain([&] { EXPECT_EQ(carousel->currentItemIndex(), 3); });
    items->count = 0;
    onMain([&] {
        carousel->reloadData();
        EXPECT_EQ(carousel->currentItemIndex(), -1);
        EXPECT_FALSE(carousel->userSwipes(1));
        EXPECT_TRUE(carousel->subviews().empty());
    });
}

TEST_F(CarouselTest, ItemsAreSpacedByTheirWidthTimesTheSpacingAndACoverFlowPutsTheCurrentOneInFront) {
    struct Case {
        Carousel::Type type;
        std::optional<double> spacing;  // the delegate's answer; none: the default
        double expectedDefault;
        double expectedStep;
    };
    // The step is the item width times the spacing: 100 × 1 = 100, 100 × 0.25 = 25, 100 × 0.4 =
    // 40.
    for (const Case& c : {Case{Carousel::Type::Linear, std::nullopt, 1.0, 100},
                          Case{Carousel::Type::CoverFlow2, std::nullopt, 0.25, 25},
                          Case{Carousel::Type::CoverFlow2, 0.4, 0.25, 40}}) {
        // items is shared by the rows, so an answer left from one would replace the default the
        // next one expects.
        items->values.clear();
        if (c.spacing) items->values[CarouselOption::Spacing] = *c.spacing;
        show(c.type);
        onMain([&] { carousel->scrollToItem(3); });
        onMain([&] { application().layoutNow(); });
        EXPECT_DOUBLE_EQ(items->defaults[CarouselOption::Spacing], c.expectedDefault);
        // Half of the carousel's width of 375: the current item stands in the middle, and the
        // others are measured from it.
        EXPECT_DOUBLE_EQ(centreX(3), 187.5);
        EXPECT_DOUBLE_EQ(centreX(4) - centreX(3), c.expectedStep);
        EXPECT_DOUBLE_EQ(centreX(3) - centreX(1), 2 * c.expectedStep);
        onMain([&] {
            EXPECT_DOUBLE_EQ(carousel->itemView(3)->center().y, 150);
            if (c.type == Carousel::Type::CoverFlow2) {
                EXPECT_EQ(carousel->subviews().back(), carousel->itemView(3)) << "the current item in front";
                // Items 1 and 5 are both two steps from item 3; of the two, item 1 is the one at
                // the very back.
                EXPECT_EQ(carousel->subviews().front(), carousel->itemView(1)) << "the farthest behind";
            }
        });
    }
    EXPECT_DOUBLE_EQ(items->defaults[CarouselOption::VisibleItems], 5);
}

TEST_F(CarouselTest, ATapMakesTheItemCurrentAndThenSelectsIt) {
    // With a step of 40, item 0 spans 137.5 to 237.5, item 1 177.5 to 277.5 and item 2 217.5 to
    // 317.5. A tap at x 270 misses item 0 but lies within both others, so it also needs item 1
    // stacked in front of item 2.
    items->values[CarouselOption::Spacing] = 0.4;
    show(Carousel::Type::CoverFlow2);
    // Item 1's right end shows beside item 0: 187.5 + 40 + 50 = 277.5.
    ASSERT_TRUE(robot.tapAt(carousel, {270, 150}));
    EXPECT_EQ(items->selected, (std::vector<int>{1}));
    EXPECT_EQ(items->currentWhenSelected, 1);
    onMain([&] { application().layoutNow(); });
    EXPECT_DOUBLE_EQ(centreX(1), 187.5);
    robot.picture("carousel-cover-flow");

    ASSERT_TRUE(robot.tapAt(carousel, {187.5, 150}));
    EXPECT_EQ(items->selected, (std::vector<int>{1, 1})) << "the current item selected again";
    // Items are 80 high around y 150, from 110 to 190, so a tap at y 10 passes above them.
    ASSERT_TRUE(robot.tapAt(carousel, {10, 10}));
    EXPECT_EQ(items->selected.size(), 2u) << "beside the items nothing is selected";
}

}  // namespace
}  // namespace tandivo::test
