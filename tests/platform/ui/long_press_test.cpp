// Presses held on World time: a long press begins once after half a second and ends on release, its
// location maps to the row under it; a shorter press is a tap, whose recogniser also knows where it was.
#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;
using State = LongPressGestureRecognizer::State;

// Holds presses on a six-row table for exact lengths of time and checks which recognizer answered,
// and where. PressScreen puts a long press and a tap recognizer on the same table and records
// their reports in presses and taps; the tests press through the robot, or touch the window
// directly, and read those two lists. Rows are 50 high and the table fills the view, so a row's
// number can be worked out from a point's y.
class Messages : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return 6; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell("message");
        cell->textLabel()->setText("Message " + std::to_string(indexPath.row));
        return cell;
    }
};

// A message list whose rows answer a long press (with the row under it) and a tap (with where it was).
class PressScreen : public ViewController {
public:
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<Messages> messages = std::make_shared<Messages>();
    std::vector<std::pair<State, std::optional<IndexPath>>> presses;
    std::vector<Point> taps;

protected:
    void viewDidLoad() override {
        table->setIdentifier("table");
        table->setRowHeight(50);
        table->registerCell<TableViewCell>("message");
        table->setDataSource(messages);
        // The screen owns the table, the table its recognizers, and those their closures, so a
        // strong pointer in a closure would close a cycle and the screen would not be freed.
        std::weak_ptr<PressScreen> weak = std::static_pointer_cast<PressScreen>(shared_from_this());
        table->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak](LongPressGestureRecognizer& press) {
            auto self = weak.lock();
            if (!self) return;
            self->presses.emplace_back(press.state(), self->table->indexPathForRow(press.locationInView(*self->table)));
        }));
        auto tap = std::make_shared<TapGestureRecognizer>([weak](TapGestureRecognizer& recognizer) {
            if (auto self = weak.lock()) self->taps.push_back(recognizer.locationInView(*self->view()));
        });
        // Without this the tap would keep the touch from the table, and the row would not be
        // selected as a later test expects.
        tap->setCancelsTouchesInView(false);
        table->addGestureRecognizer(tap);
        view()->addSubview(table);
    }
    void viewDidLayoutSubviews() override { table->setFrame(view()->bounds()); }
};

class LongPressTest : public UiTest {
public:
    std::shared_ptr<PressScreen> screen = showAsRoot<PressScreen>();
    std::shared_ptr<TableViewCell> row(int n) { return screen->table->cellForRow({0, n}); }
};

TEST_F(LongPressTest, APressHeldHalfASecondBeginsOnceAtItsRowAndEndsOnRelease) {
    // The point is inside the row: 10 down in row 3 is 3 * 50 + 10 = 160 in the table, which maps
    // back to row 3. Holding on for 1500 ms past the threshold must not add a second Began.
    ASSERT_TRUE(robot.press(row(3), 2000, Point{40, 10}));
    using Press = std::pair<State, std::optional<IndexPath>>;
    EXPECT_EQ(screen->presses, (std::vector<Press>{{State::Began, IndexPath{0, 3}}, {State::Ended, IndexPath{0, 3}}}));
    EXPECT_TRUE(screen->taps.empty()) << "a long press is no tap";
    EXPECT_FALSE(screen->table->indexPathForSelectedRow());
}

TEST_F(LongPressTest, TheBeginningWaitsForTheMinimumDuration) {
    struct Case {
        int64_t heldMs;
        bool began;
    };
    // 499 and 500 stand on either side of the threshold, which itself counts as a long press.
    for (const Case& c : {Case{0, false}, Case{400, false}, Case{499, false}, Case{500, true}}) {
        SCOPED_TRACE(c.heldMs);
        screen->presses.clear();
        screen->taps.clear();
        ASSERT_TRUE(robot.press(row(1), c.heldMs));
        EXPECT_EQ(!screen->presses.empty(), c.began);
        EXPECT_EQ(screen->taps.size(), c.began ? 0u : 1u) << "shorter is a tap";
    }
    EXPECT_EQ(screen->table->indexPathForSelectedRow(), (IndexPath{0, 1})) << "the taps reached the row";
}

TEST_F(LongPressTest, ATapReportsItsLocationInAnyView) {
    ASSERT_TRUE(robot.tapAt(row(2), Point{30, 20}));
    ASSERT_EQ(screen->taps.size(), 1u);
    EXPECT_EQ(screen->taps[0], (Point{30, 2 * 50 + 20})) << "in the screen's view";
}

TEST_F(LongPressTest, ADisabledRecogniserStaysSilentAndANewPressForgetsTheOldOne) {
    // The long press is found by position, as viewDidLoad() adds it before the tap; the assertion
    // stops the test if that order changes.
    auto press = std::dynamic_pointer_cast<LongPressGestureRecognizer>(screen->table->gestureRecognizers()[0]);
    ASSERT_TRUE(press);
    onMain([&] { press->setEnabled(false); });
    ASSERT_TRUE(robot.press(row(0), 1000));
    EXPECT_TRUE(screen->presses.empty());
    onMain([&] {
        press->setEnabled(true);
        auto window = application().mainWindow();
        window->touchDown(row(0)->convertToWindow(Point{5, 5}));
        // A second touch-down without a touch-up in between replaces the first press. After 500 ms
        // just this one may begin, so the two reports are its Began and Ended, both for row 4; a
        // surviving first timer would add a report.
        window->touchDown(row(4)->convertToWindow(Point{5, 5}));
    });
    robot.advance(500);
    onMain([&] { application().mainWindow()->touchUp(); });
    robot.drain();
    ASSERT_EQ(screen->presses.size(), 2u) << "the first press's timer was dropped";
    EXPECT_EQ(screen->presses[0].second, (IndexPath{0, 4}));
}

}  // namespace
}  // namespace tandivo::test
