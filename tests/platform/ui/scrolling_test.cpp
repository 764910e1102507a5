// Scrolling as the user does it: drags that stay within the range, flings that decelerate on World time
// and report each phase, animated offsets that end after their duration, pull to refresh paging a long
// message list back, and pinch zoom with its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/refresh_control.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Together with the row height this gives 200 * 44 = 8800 points of content. In a view 667 points
// high the last offset within the range is 8133.
constexpr int kMessages = 200;
constexpr double kRowHeight = 44;

// Every delegate call, in order, as "willBeginDragging", "didEndDragging decelerate", ...
class ScrollLog : public TableViewDelegate {
public:
    void willBeginDragging(ScrollView&) override { events.push_back("willBeginDragging"); }
    // The flag is kept in the text because it is what tells a lift that flings from a lift at rest
    // or at the end of the list.
    void didEndDragging(ScrollView&, bool willDecelerate) override {
        events.push_back(willDecelerate ? "didEndDragging decelerate" : "didEndDragging");
    }
    void didEndDecelerating(ScrollView&) override { events.push_back("didEndDecelerating"); }
    void didEndScrollingAnimation(ScrollView&) override { events.push_back("didEndScrollingAnimation"); }
    std::vector<std::string> events;
};

class Messages : public TableViewDataSource {
public:
    int numberOfRows(TableView&, int) override { return kMessages; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        // Works only once viewDidLoad has registered "message". The text is set on each call
        // because a reused cell may still show that of another row.
        auto cell = table.dequeueReusableCell("message");
        cell->textLabel()->setText("Message " + std::to_string(indexPath.row));
        return cell;
    }
};

// A full-screen list of 200 messages with pull to refresh, counting the refreshes it is asked for.
class MessageListScreen : public ViewController {
public:
    // Table, refresh control and log are public so that tests can drive and read them directly.
    // They exist from construction on, but are wired together only when the view loads.
    std::shared_ptr<TableView> table = std::make_shared<TableView>();
    std::shared_ptr<RefreshControl> refresh = std::make_shared<RefreshControl>();
    std::shared_ptr<ScrollLog> log = std::make_shared<ScrollLog>();
    int refreshes = 0;

    void fetchPreviousMessagesForRefresh() { ++refreshes; }

protected:
    void viewDidLoad() override {
        table->setIdentifier("messages");
        table->registerCell<TableViewCell>("message");
        table->setDataSource(messages_);
        table->setDelegate(log);
        table->setRowHeight(kRowHeight);
        // Needs the screen to be owned by a shared pointer already, so this wiring could not be
        // done in a constructor.
        auto self = std::static_pointer_cast<MessageListScreen>(shared_from_this());
        refresh->addTarget(self, &MessageListScreen::fetchPreviousMessagesForRefresh, ControlEvent::ValueChanged);
        table->setRefreshControl(refresh);
        view()->addSubview(table);
    }
    // Follows the view's size at each layout. A frame that a test gives the table itself lasts
    // only until the view next lays out its subviews.
    void viewDidLayoutSubviews() override { table->setFrame(view()->bounds()); }

private:
    // The screen holds its data source itself, as it does the log it sets as delegate, so both
    // live as long as the screen.
    std::shared_ptr<Messages> messages_ = std::make_shared<Messages>();
};

// Shows one message list per test. The helpers read the table on the main queue and hand the value
// out through a local captured by reference, which relies on onMain coming back only after the
// block has run.
class ScrollingTest : public UiTest {
public:
    void SetUp() override { screen = showAsRoot<MessageListScreen>(); }
    double offsetY() {
        double y = 0;
        onMain([&] { y = screen->table->contentOffset().y; });
        return y;
    }
    double maxOffsetY() {
        double y = 0;
        onMain([&] { y = screen->table->maxOffsetY(); });
        return y;
    }
    void setOffsetY(double y) {
        // Not animated, so it reports no didEndScrollingAnimation that a later check of the events
        // would have to allow for.
        onMain([&] { screen->table->setContentOffset({0, y}); });
        robot.drain();
    }
    // Takes the events and leaves the log empty, so each check sees only what came since the one
    // before.
    std::vector<std::string> takeEvents() { return std::exchange(screen->log->events, {}); }

    std::shared_ptr<MessageListScreen> screen;
};

TEST_F(ScrollingTest, APullPastTheTopRefreshesOnceAndTheSpinnerShowsUntilTheRefreshEnds) {
    ASSERT_TRUE(robot.pullToRefresh("messages"));
    EXPECT_EQ(screen->refreshes, 1);
    onMain([&] {
        EXPECT_TRUE(screen->refresh->refreshing());
        EXPECT_TRUE(screen->refresh->spinner()->animating());
        // While a refresh runs, the room for the spinner is an inset at the top. That makes an
        // offset of minus kHeight a place to rest rather than a pull past the top.
        EXPECT_EQ(screen->table->contentInset().top, RefreshControl::kHeight);
    });
    EXPECT_EQ(offsetY(), -RefreshControl::kHeight) << "the spinner shows above the first row";

    const auto picture = robot.picture("refreshing_message_list");
    // The picture has two pixels to a point, so the middle of a view 375 points wide is at pixel
    // 375. The columns 330 to 419 lie around it, and the 120 rows are the top 60 points. A pixel
    // counts as ink when its red is below 0xE0.
    int spinnerInk = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 330; x < 420; ++x) spinnerInk += picture.pixel(x, y).r < 0xE0 ? 1 : 0;
    }
    EXPECT_GT(spinnerInk, 20) << "the spinner is drawn above the first row";
    EXPECT_TRUE(robot.existsText("Message 0"));

    // The gesture itself succeeds, so the unchanged count is what shows that the control ignored
    // it.
    ASSERT_TRUE(robot.pullToRefresh("messages"));
    EXPECT_EQ(screen->refreshes, 1) << "a pull during a refresh fires nothing";

    onMain([&] { screen->refresh->endRefreshing(); });
    robot.drain();
    // Ending the refresh undoes all that starting it did: the control is hidden, the inset is gone
    // and the offset is back at 0. The next pull then starts as the first one did.
    onMain([&] {
        EXPECT_FALSE(screen->refresh->refreshing());
        EXPECT_TRUE(screen->refresh->hidden());
        EXPECT_EQ(screen->table->contentInset().top, 0);
    });
    EXPECT_EQ(offsetY(), 0);
    ASSERT_TRUE(robot.pullToRefresh("messages"));
    EXPECT_EQ(screen->refreshes, 2) << "once ended, the next pull refreshes again";
}

// A negative dy moves towards the top. The first two cases differ by one point and show that the
// trigger distance itself is enough. From 1000, a drag of 1000 just reaches the top, and only what
// goes beyond it counts as a pull.
TEST_F(ScrollingTest, OnlyAPullFarEnoughPastTheTopRefreshes) {
    struct Case {
        const char* name;
        double startY;
        double dy;
        int refreshes;
    };
    const double trigger = RefreshControl::kTriggerDistance;
    for (const Case& c : {
             Case{"short of the trigger", 0, -(trigger - 1), 0},
             Case{"exactly the trigger", 0, -trigger, 1},
             Case{"from deep in the list, not past the top", 1000, -1000, 0},
             Case{"from deep in the list, past the top", 1000, -(1000 + trigger), 1},
             Case{"down the list", 0, 500, 0},
         }) {
        SCOPED_TRACE(c.name);
        // A case that refreshed leaves the control refreshing with its inset in place, and a pull
        // would then fire nothing. Ending it comes before the start offset is set, because ending
        // also moves the offset.
        onMain([&] { screen->refresh->endRefreshing(); });
        screen->refreshes = 0;
        setOffsetY(c.startY);
        ASSERT_TRUE(robot.scroll("messages", c.dy));
        EXPECT_EQ(screen->refreshes, c.refreshes);
    }
}

TEST_F(ScrollingTest, AFlingReportsDraggingThenDeceleratesOnWorldTimeUntilItStops) {
    // The drag covers 100 points and the finger lifts at a speed of 2000. The offset is still 100
    // after the lift, and the rest of the way comes from advancing the clock.
    ASSERT_TRUE(robot.fling("messages", 100, 2000));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate"}));
    onMain([&] {
        EXPECT_FALSE(screen->table->dragging());
        EXPECT_FALSE(screen->table->tracking());
        EXPECT_TRUE(screen->table->decelerating());
    });
    EXPECT_EQ(offsetY(), 100) << "the content moves on only as time passes";

    double previous = offsetY();
    // Steps through the frames that lie before the end of the deceleration and wants each to move
    // the content. The loop stops while time is still short of kDecelerationMs, and the one
    // advance after it reaches the end.
    for (int64_t t = ScrollView::kFrameMs; t < ScrollView::kDecelerationMs; t += ScrollView::kFrameMs) {
        robot.advance(ScrollView::kFrameMs);
        const double now = offsetY();
        EXPECT_GT(now, previous) << "still moving at " << t << " ms";
        previous = now;
    }
    EXPECT_TRUE(takeEvents().empty());
    robot.advance(ScrollView::kFrameMs);
    // The way travelled after the lift is speed times kFlingTravelSeconds, added to the 100 points
    // of the drag.
    EXPECT_EQ(offsetY(), 100 + 2000 * ScrollView::kFlingTravelSeconds);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"didEndDecelerating"}));
    onMain([&] { EXPECT_FALSE(screen->table->decelerating()); });
}

TEST_F(ScrollingTest, AFlingStopsAtTheEndOfTheListAndNotAtAllWithoutRoom) {
    // Leaves 50 points of room. The drag uses 10, so the fling has 40 left, far too few for its
    // speed of 5000, and has to end exactly at the last offset.
    setOffsetY(maxOffsetY() - 50);
    ASSERT_TRUE(robot.fling("messages", 10, 5000));
    robot.advance(ScrollView::kDecelerationMs);
    EXPECT_EQ(offsetY(), maxOffsetY());
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate", "didEndDecelerating"}));

    // The list now rests at its end, so neither drag nor fling can move it. The lift then reports
    // no deceleration, and no didEndDecelerating may follow.
    ASSERT_TRUE(robot.fling("messages", 10, 5000));
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"willBeginDragging", "didEndDragging"})) << "no room left: no deceleration";
    onMain([&] { EXPECT_FALSE(screen->table->decelerating()); });
}

TEST_F(ScrollingTest, ATouchOrAnOffsetSetInCodeStopsADecelerationWhereItIs) {
    for (const bool byTouch : {true, false}) {
        SCOPED_TRACE(byTouch ? "a touch" : "an offset set in code");
        setOffsetY(0);
        takeEvents();
        ASSERT_TRUE(robot.fling("messages", 100, 2000));
        // Two frames into the deceleration, so the list is stopped in mid-flight, neither where
        // the finger left it nor where it would have come to rest.
        robot.advance(2 * ScrollView::kFrameMs);
        const double stopped = offsetY();
        // In the second pass the offset is set to the value it already has. Nothing moves, yet the
        // deceleration has to stop, so setting an offset counts even when it changes nothing. Only
        // the touch leaves the list tracking.
        onMain([&] {
            if (byTouch) screen->table->userTouchesDown();
            else screen->table->setContentOffset(screen->table->contentOffset());
            EXPECT_FALSE(screen->table->decelerating());
            EXPECT_EQ(screen->table->tracking(), byTouch);
        });
        // Waits out a whole deceleration, so a frame left over from the stopped one would show as
        // a moved offset or a late event. An interrupted deceleration does not report
        // didEndDecelerating.
        robot.advance(ScrollView::kDecelerationMs);
        EXPECT_EQ(offsetY(), stopped);
        EXPECT_EQ(takeEvents(), (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate"}));
        // Ends the touch of the first pass, at no speed, before the next pass starts. Whatever
        // this lift logs is dropped by takeEvents at the top of the loop.
        onMain([&] { screen->table->userLifts(0); });
    }
}

TEST_F(ScrollingTest, WhileTheFingerIsDownTheListIsDragging) {
    ASSERT_TRUE(robot.holdDrag("messages", 300));
    onMain([&] {
        EXPECT_TRUE(screen->table->tracking());
        EXPECT_TRUE(screen->table->dragging());
    });
    // The finger was not lifted in between, so this goes on with the same drag. The offsets add up
    // to 300 + 200 = 500, and willBeginDragging is logged once only.
    ASSERT_TRUE(robot.holdDrag("messages", 200));
    EXPECT_EQ(offsetY(), 500);
    ASSERT_TRUE(robot.lift("messages"));
    onMain([&] { EXPECT_FALSE(screen->table->dragging()); });
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
}

TEST_F(ScrollingTest, ADragStaysWithinTheRangeButAnOffsetSetInCodeDoesNot) {
    // 200 rows of 44 points less the 667 of the view: 8800 - 667 = 8133.
    const double end = kMessages * kRowHeight - 667;
    EXPECT_EQ(maxOffsetY(), end);
    // Turned off first, so that the offset after the pull shows the limits of a drag alone, with
    // no refresh holding room above the first row.
    onMain([&] { screen->refresh->setEnabled(false); });
    ASSERT_TRUE(robot.scroll("messages", -300));
    EXPECT_EQ(offsetY(), 0);
    EXPECT_EQ(screen->refreshes, 0) << "a disabled refresh control fires nothing";
    ASSERT_TRUE(robot.scroll("messages", 1e6));
    EXPECT_EQ(offsetY(), end);
    // Code may put the offset beyond either end, here 500 past each, and it stays there.
    setOffsetY(end + 500);
    EXPECT_EQ(offsetY(), end + 500);
    setOffsetY(-500);
    EXPECT_EQ(offsetY(), -500);
}

// A list left at its end rests at its end again after whatever moves that end: the keyboard going down (a
// taller frame, or a smaller inset at the bottom), rows taken out, a list shorter than its frame; never past
// it with a band below the last row. An offset set in code stays where it was put until such a change.
TEST(ScrollRestTest, AnOffsetPastTheEndComesBackToTheEndWhenTheFrameTheContentOrTheInsetsChange) {
    // The resting offset is content height plus bottom inset less frame height, but not below
    // minus the top inset. With the keyboard's inset the end is 1000 + 216 - 667 = 549, and
    // without it 333. Content of 300 in a frame of 667 would give -367 and rests at 0; content of
    // 100 under a top inset of 40 rests at -40.
    struct Case {
        const char* change;
        double frameHeight;
        double contentHeight;
        EdgeInsets insets;
        double offset;  // the end before the change, or past it
        std::function<void(ScrollView&)> apply;
        double rests;  // the offset after the change
    };
    const Case cases[] = {
        {"the keyboard's 216 points given back to the frame", 451, 1000, {}, 549,
         [](ScrollView& list) { list.setFrame({0, 0, 375, 667}); }, 333},
        {"the keyboard's inset of 216 at the bottom gone", 667, 1000, {0, 0, 216, 0}, 549,
         [](ScrollView& list) { list.setContentInset({}); }, 333},
        {"rows taken out: 200 points less content", 667, 1000, {}, 333,
         [](ScrollView& list) { list.setContentSize({375, 800}); }, 133},
        {"the content shorter than the frame", 667, 1000, {}, 333,
         [](ScrollView& list) { list.setContentSize({375, 300}); }, 0},
        {"the content shorter than the frame under an inset of 40 at the top", 667, 1000, {40, 0, 0, 0}, 333,
         [](ScrollView& list) { list.setContentSize({375, 100}); }, -40},
        {"an offset set in code 300 past the end, nothing changed", 667, 1000, {}, 633,
         [](ScrollView& list) { list.setNeedsLayout(); }, 633},
        {"an offset set in code 300 past the end, then a taller frame", 451, 1000, {}, 849,
         [](ScrollView& list) { list.setFrame({0, 0, 375, 667}); }, 333},
    };
    // A scroll view alone on a device's main thread, with no screen around it, so no other layout
    // can set the frames given here.
    TestWorld world;
    platform::Device& device = world.device("phone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        device.runAsMain([&] {
            auto list = std::make_shared<ScrollView>();
            list->setFrame({0, 0, 375, c.frameHeight});
            list->setContentSize({375, c.contentHeight});
            list->setContentInset(c.insets);
            // Settles the sizes and insets before the offset is set. Otherwise the layout after
            // the offset would take them for a change and bring an offset past the end back too
            // early.
            list->layoutIfNeeded();
            list->setContentOffset({0, c.offset});
            // Lays out once more with the offset in place, so the change under test is the only
            // thing new to the last layout. The case where nothing changes keeps its 633 through
            // both.
            list->layoutIfNeeded();
            c.apply(*list);
            list->layoutIfNeeded();
            EXPECT_EQ(list->contentOffset().y, c.rests);
        });
    }
}

// The same for a table whose last rows go while it shows its end: it rests at the new end, with the rows
// that show there laid out; while the finger holds it, it stays where the finger put it until the lift.
TEST_F(ScrollingTest, ATableAtItsEndWhoseFrameGrowsRestsAtItsNewEndWithItsLastRowShown) {
    const double end = kMessages * kRowHeight - 667;
    // Runs as one block on the main queue, so the screen's own layout, which would give the table
    // the full bounds again, cannot come in between the steps.
    onMain([&] {
        screen->table->setFrame({0, 0, 375, 451});
        screen->table->layoutIfNeeded();
        // The frame is 216 points shorter than before, so its end lies 216 further down: 8800 -
        // 451 = 8349, which is 8133 + 216.
        screen->table->setContentOffset({0, end + 216});
        screen->table->layoutIfNeeded();
        screen->table->userTouchesDown();
        // The taller frame moves the end back to 8133 while the offset is still 8349. As long as
        // the finger is down, layout has to leave that difference alone, and the layout after the
        // lift takes it away.
        screen->table->setFrame({0, 0, 375, 667});
        screen->table->layoutIfNeeded();
        EXPECT_EQ(screen->table->contentOffset().y, end + 216) << "the finger holds the list";
        screen->table->userLifts(0);
        screen->table->layoutIfNeeded();
        EXPECT_EQ(screen->table->contentOffset().y, end);
    });
    EXPECT_TRUE(robot.existsText("Message 199"));
    // Row 185 starts at 185 * 44 = 8140, just below the offset of 8133, so it is the first row
    // that shows in full. Finding it and row 199 means that the rows were laid out for the new
    // offset.
    EXPECT_TRUE(robot.existsText("Message 185"));
}

TEST_F(ScrollingTest, AnAnimatedOffsetAppliesAtOnceAndEndsAfterItsDuration) {
    onMain([&] { screen->table->setContentOffset({0, 800}, true); });
    robot.drain();
    EXPECT_EQ(offsetY(), 800);
    // Row 20 starts at 880 and so lies in the window that begins at 800. The rows are there before
    // any time has passed, and only the report of the end waits for the duration.
    EXPECT_TRUE(robot.existsText("Message 20"));
    // One millisecond short of the duration nothing is reported yet. The single one after it
    // brings the event, which pins the duration exactly.
    robot.advance(ScrollView::kScrollAnimationMs - 1);
    EXPECT_TRUE(takeEvents().empty());
    robot.advance(1);
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"didEndScrollingAnimation"}));
}

// A picture in a zoomable scroll view whose insets keep it centred when it is smaller than the view.
class PictureScreen : public ViewController, public ScrollViewDelegate {
public:
    std::shared_ptr<ScrollView> scroll = std::make_shared<ScrollView>();
    std::shared_ptr<ImageView> picture = std::make_shared<ImageView>();
    // One scale per zoom that ended, in order, as the scroll view reported it and so after its
    // limits were applied.
    std::vector<double> endedScales;

    std::shared_ptr<View> viewForZooming(ScrollView&) override { return picture; }
    void didZoom(ScrollView& s) override {
        // Half of the room left over on each side, and 0 once the content is as large as the view.
        // At half scale the content is 187.5 by 333.5 in a view of 375 by 667, which gives insets
        // of 93.75 at the sides and 166.75 above and below.
        const double x = std::max(0.0, (s.frame().width() - s.contentSize().width) / 2);
        const double y = std::max(0.0, (s.frame().height() - s.contentSize().height) / 2);
        s.setContentInset({y, x, y, x});
    }
    void didEndZooming(ScrollView&, View*, double scale) override { endedScales.push_back(scale); }

protected:
    void viewDidLoad() override {
        scroll->setIdentifier("zoom");
        scroll->setBackgroundColor(Color::black());
        scroll->setFrame(view()->bounds());
        scroll->setMinimumZoomScale(0.5);
        scroll->setMaximumZoomScale(3);
        // The screen is its own delegate: it names the picture as the view to zoom and recomputes
        // the insets at each zoom.
        scroll->setScrollDelegate(std::static_pointer_cast<PictureScreen>(shared_from_this()));
        // Four coloured quarters, so the centre of the picture is easy to find in the PNG.
        std::vector<uint8_t> rgba(40 * 40 * 4);
        // Pixels are stored row by row with four bytes each. The left half has full red and the
        // upper half full green, so the quarter at the top left is FF FF 40 and the one at the
        // bottom right 00 00 40. Each quarter has its own colour, so a shifted or mirrored picture
        // is noticed.
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                uint8_t* p = &rgba[static_cast<size_t>(y * 40 + x) * 4];
                p[0] = x < 20 ? 0xFF : 0;
                p[1] = y < 20 ? 0xFF : 0;
                p[2] = 0x40;
                p[3] = 0xFF;
            }
        }
        picture->setImage(platform::media::Image(40, 40, std::move(rgba)));
        // Picture and content start out exactly as large as the scroll view. At scale 1 nothing is
        // left over, and other content sizes are simply the scale times 375 by 667.
        picture->setFrame(scroll->bounds());
        scroll->setContentSize(scroll->frame().size);
        scroll->addSubview(picture);
        view()->addSubview(scroll);
    }
};

class ZoomTest : public UiTest {
public:
    void SetUp() override { screen = showAsRoot<PictureScreen>(); }
    std::shared_ptr<PictureScreen> screen;
};

TEST_F(ZoomTest, APinchToTwiceDoublesTheContentAndKeepsThePictureCentred) {
    ASSERT_TRUE(robot.pinch("zoom", 2));
    onMain([&] {
        EXPECT_EQ(screen->scroll->zoomScale(), 2);
        EXPECT_EQ(screen->scroll->contentSize(), (Size{750, 1334}));
        EXPECT_EQ(screen->picture->frame().size, (Size{750, 1334}));
        // With the middle kept, the offset is half of what the content has gained: (750 - 375) / 2
        // = 187.5 across and (1334 - 667) / 2 = 333.5 down.
        EXPECT_EQ(screen->scroll->contentOffset(), (Point{187.5, 333.5})) << "the middle stays in the middle";
    });
    EXPECT_EQ(screen->endedScales, (std::vector<double>{2}));
    // At two pixels to a point the middle of the screen is pixel (375, 667). The probes lie 4
    // pixels to either side of it on the diagonal, near enough to notice a small shift and clear
    // of the blended edge between the quarters.
    const auto png = robot.picture("picture_zoomed_twice");
    // The picture's four quarters meet in the middle of the screen.
    EXPECT_EQ(png.pixel(375 - 4, 667 - 4), (platform::media::Rgba{0xFF, 0xFF, 0x40, 0xFF}));
    EXPECT_EQ(png.pixel(375 + 4, 667 + 4), (platform::media::Rgba{0, 0, 0x40, 0xFF}));

    // The number is the scale to reach and not a factor on the present one: from 2 the content
    // goes to 187.5 wide, which is half its first size. The offset is then minus the left and top
    // insets.
    ASSERT_TRUE(robot.pinch("zoom", 0.5));
    onMain([&] {
        EXPECT_EQ(screen->scroll->contentSize(), (Size{187.5, 333.5}));
        EXPECT_EQ(screen->scroll->contentInset(), (EdgeInsets{166.75, 93.75, 166.75, 93.75}));
        EXPECT_EQ(screen->scroll->contentOffset(), (Point{-93.75, -166.75})) << "centred by its insets";
    });
}

TEST_F(ZoomTest, ScalesStayWithinTheLimitsAndNeverReachZero) {
    struct Case {
        const char* name;
        double asked;
        double expected;
    };
    // The cases share one scroll view and their order matters: the last one expects 1.5 because
    // the case before it left the scale there. Zero and negative scales are raised to the minimum
    // of 0.5 like any other that is too small.
    for (const Case& c : {Case{"below the minimum", 0.1, 0.5}, Case{"zero", 0, 0.5}, Case{"negative", -2, 0.5},
                          Case{"above the maximum", 10, 3}, Case{"within", 1.5, 1.5},
                          Case{"not a number keeps the scale", std::numeric_limits<double>::quiet_NaN(), 1.5}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(robot.pinch("zoom", c.asked));
        onMain([&] {
            EXPECT_EQ(screen->scroll->zoomScale(), c.expected);
            EXPECT_GT(screen->picture->frame().width(), 0);
        });
    }
    onMain([&] {
        // The limits themselves have a floor as well: 0 becomes kSmallestZoomScale. A maximum of
        // -1 is raised to the same value, so the two limits meet there and the minimum does not
        // exceed the maximum.
        screen->scroll->setMinimumZoomScale(0);
        EXPECT_EQ(screen->scroll->minimumZoomScale(), ScrollView::kSmallestZoomScale);
        screen->scroll->setMaximumZoomScale(-1);
        EXPECT_EQ(screen->scroll->maximumZoomScale(), ScrollView::kSmallestZoomScale);
        EXPECT_EQ(screen->scroll->minimumZoomScale(), ScrollView::kSmallestZoomScale);
        // With both limits equal only one scale is left, so asking for 1 gives that one.
        screen->scroll->setZoomScale(1);
        EXPECT_EQ(screen->scroll->zoomScale(), ScrollView::kSmallestZoomScale);
    });
}

}  // namespace
}  // namespace tandivo::test
