// Table rows a swipe opens (row actions in their colours, run with their index path, closed by a tap),
// batch updates checked against the data source's counts and asking only the rows they insert,
// will-display, per-row estimates and the selected look of each selection style.
#include <gtest/gtest.h>

#include "platform/foundation/log.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui/table_screen.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Drives a table view through one data source that the tests change while the table is on screen.
// The fixture's show() stores the names in rows, then builds a fresh TableScreen that reads them
// back through the data source and delegate methods. Tests then swipe and tap with the robot, or
// edit rows->names and send a batch on the main queue. The names must already hold the final state
// when a batch closes, because the table compares its own count with them. Results are read from
// what rows recorded, from the table's lists of accepted and refused updates, and from pixels of a
// picture.
constexpr Color kArchiveColor{0.286, 0.439, 0.639, 1};

// A list of conversations where an empty list shows one placeholder row, as the chat list does.
class Conversations : public TableViewDataSource, public TableViewDelegate {
public:
    std::vector<std::string> names;
    // Left empty, can-edit goes unanswered, which the table takes as yes; only an explicit false
    // stops a swipe.
    std::optional<bool> editable;
    bool withActions = true;
    // Action title and index path, added each time a row action's handler runs, so the tests see
    // both which action ran and for which row.
    std::vector<std::pair<std::string, IndexPath>> ran;
    std::vector<std::pair<IndexPath, double>> displayed;
    // Estimates by row number. A row without an entry gets no answer here and falls back to the
    // table's own estimate, 70 in automatic-height screens.
    std::map<int, double> estimates;
    int heightsAsked = 0;
    CellSelectionStyle selectionStyle = CellSelectionStyle::Default;

    // No names still means one row, the placeholder. So going from one name to none leaves the
    // count at 1, and a batch doing that must pair its delete with an insert.
    int numberOfRows(TableView&, int) override { return names.empty() ? 1 : static_cast<int>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        auto cell = table.dequeueReusableCell(TableScreen::kCellId);
        // The empty check comes first because the placeholder's row 0 has no name to index. Text
        // and style are set on every call, since a reused cell may still carry another row's.
        cell->textLabel()->setText(names.empty() ? "No conversations" : names[static_cast<size_t>(indexPath.row)]);
        cell->setSelectionStyle(selectionStyle);
        return cell;
    }
    std::optional<bool> canEditRow(TableView&, IndexPath) override { return editable; }
    // Gives no height of its own, so the table settles it; the call is only counted, to show which
    // rows a batch asks about.
    std::optional<double> heightForRow(TableView&, IndexPath) override {
        ++heightsAsked;
        return std::nullopt;
    }
    std::optional<double> estimatedHeightForRow(TableView&, IndexPath indexPath) override {
        auto it = estimates.find(indexPath.row);
        return it == estimates.end() ? std::nullopt : std::optional(it->second);
    }
    // Takes the cell's height at the moment of the call, which shows whether the row was measured
    // before it was displayed or still had its estimate.
    void willDisplayCell(TableView&, TableViewCell& cell, IndexPath indexPath) override {
        displayed.emplace_back(indexPath, cell.frame().height());
    }
    std::vector<TableViewRowAction> editActionsForRow(TableView&, IndexPath) override {
        if (!withActions) return {};
        // One handler serves both actions and tells them apart by the title of the action passed
        // in. It captures this, so the data source must outlive the table's use of the actions.
        const auto record = [this](const TableViewRowAction& action, IndexPath indexPath) { ran.emplace_back(action.title, indexPath); };
        // The order matters to the tests: the first action is found as "rowAction0" and the second
        // as "rowAction1".
        return {{TableViewRowAction::Style::Normal, "Unread", record, Color::systemBlue()},
                {TableViewRowAction::Style::Normal, "Archive", record, kArchiveColor}};
    }
};

// The picture has 2 pixels a point.
uint32_t rgbAt(const platform::media::Image& png, Point point) {
    // A point such as (3, 3) reads pixel (6, 6). The channels are packed as 0xRRGGBB and alpha is
    // dropped, so results compare directly with hex literals.
    const auto pixel = png.pixel(static_cast<int>(point.x * 2), static_cast<int>(point.y * 2));
    return (uint32_t(pixel.r) << 16) | (uint32_t(pixel.g) << 8) | pixel.b;
}

class RowActionsTest : public UiTest {
public:
    // Names go in before the screen is created, so its first load sees them. With automaticHeights
    // the table starts from an estimate of 70 and measures rows itself. Each call makes a new
    // table, while what rows has recorded carries over from earlier calls in the same test.
    std::shared_ptr<TableView> show(std::vector<std::string> names, bool automaticHeights = false) {
        rows->names = std::move(names);
        std::shared_ptr<TableScreen> screen;
        onMain([&] {
            screen = ViewController::create<TableScreen>(rows, automaticHeights ? 70 : 0);
            if (automaticHeights) screen->table->setRowHeight(TableView::kAutomaticDimension);
            application().mainWindow()->setRootViewController(screen);
        });
        robot.drain();
        return screen->table;
    }
    // The colour near a view's top left corner (clear of any title), from a picture of the screen.
    uint32_t colourAt(const std::shared_ptr<View>& view, const std::string& name) {
        Point corner;
        // The view's corner is converted to window coordinates because the picture shows the whole
        // screen, not the view alone.
        onMain([&] { corner = view->convertToWindow(Point{3, 3}); });
        return rgbAt(robot.picture(name), corner);
    }

    std::shared_ptr<Conversations> rows = std::make_shared<Conversations>();
};

TEST_F(RowActionsTest, ASwipeShowsTheActionsInTheirColoursAndATapRunsOneWithItsRow) {
    auto table = show({"Ada", "Bea", "Cleo", "Dan", "Eve"});
    ASSERT_TRUE(robot.swipeRow(table, {0, 2}));
    auto unread = robot.find("rowAction0");
    auto archive = robot.find("rowAction1");
    ASSERT_TRUE(unread && archive);
    EXPECT_EQ(unread->displayedText(), "Unread");
    EXPECT_EQ(archive->displayedText(), "Archive");
    Rect row;
    Rect buttons;
    onMain([&] {
        row = table->rectForRow({0, 2});
        buttons = robot.find("rowActions")->frame();
    });
    EXPECT_EQ(buttons.minY(), row.minY()) << "the buttons sit on the swiped row";
    EXPECT_EQ(buttons.maxX(), row.maxX()) << "at its right end";
    Rect slid;
    onMain([&] { slid = table->cellForRow({0, 2})->frame(); });
    // The row keeps its size and its top and moves left by exactly the buttons' width, so its left
    // edge ends up off the screen.
    EXPECT_EQ(slid, (Rect{row.minX() - buttons.width(), row.minY(), row.width(), row.height()}))
        << "the row slides aside for its actions, its texts beside them and partly off the screen";
    EXPECT_EQ(colourAt(unread, "row_actions_on_row_2"), 0x007AFFu);
    // Each part times 255, rounded: 72.93 gives 73 (0x49), 111.9 gives 112 (0x70), 162.9 gives 163
    // (0xA3).
    EXPECT_EQ(colourAt(archive, "row_actions_on_row_2"), 0x4970A3u) << "0.286, 0.439, 0.639";

    ASSERT_TRUE(robot.tap("rowAction1"));
    ASSERT_EQ(rows->ran.size(), 1u);
    EXPECT_EQ(rows->ran[0], std::pair(std::string("Archive"), IndexPath{0, 2}));
    EXPECT_FALSE(robot.exists("rowActions")) << "running an action closes them";
    EXPECT_FALSE(table->indexPathForSelectedRow());
}

TEST_F(RowActionsTest, ATapOnARowWhileActionsShowOnlyClosesThem) {
    auto table = show({"Ada", "Bea"});
    ASSERT_TRUE(robot.swipeRow(table, {0, 1}));
    // The tap lands on a different row from the open one, so closing does not depend on hitting
    // the swiped row.
    ASSERT_TRUE(robot.tapRow(table, {0, 0}));
    EXPECT_FALSE(robot.exists("rowActions"));
    EXPECT_FALSE(table->indexPathForSelectedRow()) << "the tap closed the actions instead of selecting";
    onMain([&] { EXPECT_EQ(table->cellForRow({0, 1})->frame().minX(), 0) << "the row slid back"; });
    EXPECT_TRUE(rows->ran.empty());
    // With the actions gone the same tap selects, which shows that only the first tap was used up.
    ASSERT_TRUE(robot.tapRow(table, {0, 0}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 0}));
}

TEST_F(RowActionsTest, ASwipeRevealsNothingWhenTheRowMayNotBeEditedOrHasNoActions) {
    struct Case {
        const char* name;
        std::optional<bool> editable;
        bool withActions;
        bool shows;
    };
    for (const Case& c : {Case{"unanswered can-edit means yes", std::nullopt, true, true},
                          Case{"can-edit yes", true, true, true},
                          Case{"can-edit no", false, true, false},
                          Case{"no actions", true, false, false}}) {
        SCOPED_TRACE(c.name);
        rows->editable = c.editable;
        rows->withActions = c.withActions;
        auto table = show({"Ada"});
        EXPECT_EQ(robot.swipeRow(table, {0, 0}), c.shows);
        EXPECT_EQ(robot.exists("rowActions"), c.shows);
    }
}

TEST_F(RowActionsTest, DeletingTheLastRowAndInsertingThePlaceholderInOneBatchLeavesOneRow) {
    auto table = show({"Ada"});
    onMain([&] {
        // The data source changes before the batch closes: 1 row - 1 deleted + 1 inserted = 1,
        // matching the placeholder. The delete's index counts in the old rows and the insert's in
        // the new ones, so both may be 0/0.
        rows->names.clear();
        table->beginUpdates();
        table->deleteRows({{0, 0}}, RowAnimation::Fade);
        table->insertRows({{0, 0}}, RowAnimation::Fade);
        table->endUpdates();
    });
    robot.drain();
    EXPECT_TRUE(table->refusedUpdates().empty());
    EXPECT_EQ(table->numberOfRows(0), 1);
    EXPECT_EQ(table->rowUpdates(), (std::vector<RowUpdate>{{RowUpdate::Kind::Delete, {0, 0}, RowAnimation::Fade},
                                                           {RowUpdate::Kind::Insert, {0, 0}, RowAnimation::Fade}}));
    EXPECT_TRUE(robot.existsText("No conversations"));
    EXPECT_FALSE(robot.existsText("Ada"));
}

TEST_F(RowActionsTest, ABatchThatDisagreesWithTheDataSourceIsRefusedNamingBothCountsAndTheTableReloads) {
    struct Case {
        const char* name;
        std::vector<IndexPath> deletes;
        std::vector<IndexPath> inserts;
        std::vector<std::string> namesAfter;  // empty: the placeholder row
        std::string reason;
    };
    // Only the first case has wrong counts. The others add up (3 - 1 = 2, 3 + 1 = 4, 3 unchanged
    // or outside section 0), so the refusal must come from the index path itself. Deletes are
    // checked against the 3 old rows, inserts against the 4 new ones.
    const std::vector<Case> cases = {
        {"the placeholder's insert is missing", {{0, 2}}, {}, {}, "should have 2 rows after the update (3 - 1 + 0) but the data source has 1"},
        {"a delete past the end", {{0, 3}}, {}, {"Ada", "Bea"}, "deleting row 0/3 outside the 3 rows of section 0"},
        {"an insert past the new end", {}, {{0, 5}}, {"Ada", "Bea", "Cleo", "Dan"}, "inserting row 0/5 outside the 4 rows of section 0"},
        {"a section the table lacks", {{1, 0}}, {}, {"Ada", "Bea", "Cleo"}, "row 1/0 names a section the table does not have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = show({"Ada", "Bea", "Cleo"});
        platform::LogCapture log;
        onMain([&] {
            rows->names = c.namesAfter;
            table->beginUpdates();
            table->deleteRows(c.deletes, RowAnimation::Fade);
            table->insertRows(c.inserts, RowAnimation::Fade);
            table->endUpdates();
        });
        robot.drain();
        ASSERT_EQ(table->refusedUpdates().size(), 1u);
        EXPECT_NE(table->refusedUpdates()[0].find(c.reason), std::string::npos) << table->refusedUpdates()[0];
        EXPECT_TRUE(log.contains("refused a batch update: " + table->refusedUpdates()[0]));
        // A refused batch is dropped whole: neither its deletes nor its inserts are recorded as
        // done, even when some were valid.
        EXPECT_TRUE(table->rowUpdates().empty());
        const int expected = c.namesAfter.empty() ? 1 : static_cast<int>(c.namesAfter.size());
        EXPECT_EQ(table->numberOfRows(0), expected) << "the table reloaded from its data source";
        EXPECT_EQ(table->visibleCells().size(), static_cast<size_t>(expected));
    }
}

TEST_F(RowActionsTest, LoneDeletesAndInsertsAreBatchesOfTheirOwn) {
    auto table = show({"Ada", "Bea"});
    onMain([&] {
        // Outside beginUpdates and endUpdates each call is checked at once, so the names change
        // before each one: 2 - 1 = 1, then 1 + 1 = 2. Setting the final names first would make the
        // delete disagree.
        rows->names = {"Ada"};
        table->deleteRows({{0, 1}}, RowAnimation::Left);
        rows->names = {"Zed", "Ada"};
        table->insertRows({{0, 0}}, RowAnimation::Top);
    });
    robot.drain();
    EXPECT_TRUE(table->refusedUpdates().empty());
    EXPECT_EQ(table->rowUpdates().size(), 2u);
    EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "Zed");
}

// A batch puts the new rows in among the others: only the inserted rows' heights are asked, and the rows
// already there keep theirs, also those measured once and out of view now, which a reload would set back
// to their estimates.
TEST_F(RowActionsTest, ABatchAsksOnlyTheInsertedRowsAndTheOthersKeepTheirHeights) {
    std::vector<std::string> names;
    for (int n = 0; n < 60; ++n) names.push_back("n" + std::to_string(n));
    const auto table = show(names, true);
    onMain([&] {
        // Scrolling to the end and back measures the last rows and leaves those in the middle
        // unseen, giving one kind of row with a measured height and one with only an estimate.
        table->scrollToRow({0, 59}, TableView::ScrollPosition::Bottom, false);
        table->scrollToRow({0, 0}, TableView::ScrollPosition::Top, false);
        EXPECT_EQ(table->rectForRow({0, 59}).height(), 44) << "measured while it showed";
        EXPECT_EQ(table->rectForRow({0, 30}).height(), 70) << "never shown: its estimate";
    });

    // Loading and scrolling have already asked for heights; starting again from zero leaves only
    // the batch's questions in the count.
    rows->heightsAsked = 0;
    onMain([&] {
        rows->names.insert(rows->names.begin(), "first");
        rows->names.push_back("last");
        // Insert positions count in the finished list: 60 + 2 = 62 rows, so the last is 61. The
        // row put in at the top moves every old row down by one, n59 to 60 and n30 to 31.
        table->insertRows({{0, 0}, {0, 61}}, RowAnimation::None);
    });
    robot.drain();
    EXPECT_TRUE(table->refusedUpdates().empty());
    EXPECT_EQ(rows->heightsAsked, 2) << "the two inserted rows alone";
    onMain([&] {
        EXPECT_EQ(table->numberOfRows(0), 62);
        EXPECT_EQ(table->rectForRow({0, 60}).height(), 44) << "n59 keeps its measured height";
        EXPECT_EQ(table->rectForRow({0, 31}).height(), 70) << "n30 keeps its estimate";
        EXPECT_EQ(table->rectForRow({0, 61}).minY(), table->rectForRow({0, 60}).maxY());
        EXPECT_EQ(table->cellForRow({0, 0})->textLabel()->text(), "first");
        EXPECT_EQ(table->cellForRow({0, 1})->textLabel()->text(), "n0");
    });
}

TEST_F(RowActionsTest, WillDisplayTellsEachShownCellWithItsHeightAndEstimatesArePerRow) {
    rows->estimates = {{1, 120}};
    const auto table = show({"Ada", "Bea", "Cleo"}, true);
    ASSERT_EQ(rows->displayed.size(), 3u);
    for (const auto& [indexPath, height] : rows->displayed) {
        EXPECT_EQ(height, TableViewCell::kMinimumHeight) << "row " << indexPath.row << " was measured before it showed";
    }
    // Estimates count rows not measured yet: a fresh load before layout uses row 1's own.
    onMain([&] {
        table->reloadData();
        // Only 10 points high, the table shows just part of row 0, so rows 1 and 2 stay
        // unmeasured: row 1 takes its own 120, row 2 the table's 70.
        table->setFrame({0, 0, table->frame().width(), 10});
        table->layoutIfNeeded();
        EXPECT_EQ(table->rectForRow({0, 1}).height(), 120);
        EXPECT_EQ(table->rectForRow({0, 2}).height(), 70);
    });
}

TEST_F(RowActionsTest, TheSelectedLookFollowsTheSelectionStyle) {
    struct Case {
        CellSelectionStyle style;
        uint32_t look;
    };
    for (const Case& c : {Case{CellSelectionStyle::None, 0xFFFFFF}, Case{CellSelectionStyle::Gray, 0xBFBFBF},
                          Case{CellSelectionStyle::Default, 0xD9D9D9}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        // Set before show(), because cellForRow copies the style into the cell as the table loads.
        rows->selectionStyle = c.style;
        auto table = show({"Ada"});
        ASSERT_TRUE(robot.tapRow(table, {0, 0}));
        auto cell = table->cellForRow({0, 0});
        ASSERT_TRUE(cell);
        // Holds for None as well: the row counts as selected although its background stays white.
        EXPECT_TRUE(cell->selected());
        Point corner;
        onMain([&] { corner = cell->convertToWindow(Point{4, 4}); });
        EXPECT_EQ(rgbAt(robot.picture("selected_row_style_" + std::to_string(static_cast<int>(c.style))), corner), c.look);
    }
}

}  // namespace
}  // namespace tandivo::test
