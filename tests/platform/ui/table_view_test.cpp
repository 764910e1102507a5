// Tables: a real reuse pool (only rows coming into view are asked for, cells are reused and prepared),
// automatic heights measured from the cells, reloads counted, headers and selection by tap.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/text_shown.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

constexpr const char* kCellId = "bCellTestIdentifier";

// Rows "Row <n>"; even rows also get a detail. A filler that forgets to reset leaves an odd row showing
// the detail of the row its cell showed before.
class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    Rows(int count, bool resetsCells) : count_(count), resetsCells_(resetsCells) {}

    int numberOfRows(TableView&, int) override { return count_; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        asked.push_back(indexPath.row);
        auto cell = table.dequeueReusableCell(kCellId);
        cell->textLabel()->setText(texts.empty() ? "Row " + std::to_string(indexPath.row) : texts[static_cast<size_t>(indexPath.row)]);
        if (auto detail = cell->detailTextLabel()) {
            if (indexPath.row % 2 == 0) detail->setText("detail of " + std::to_string(indexPath.row));
            else if (resetsCells_) detail->setText("");
        }
        return cell;
    }
    std::optional<std::string> titleForHeader(TableView&, int section) override { return "Section " + std::to_string(section); }
    void didSelectRow(TableView&, IndexPath indexPath) override { selected.push_back(indexPath.row); }

    std::vector<int> asked;
    std::vector<int> selected;
    std::vector<std::string> texts;

private:
    int count_;
    bool resetsCells_;
};

class ListScreen : public ViewController {
public:
    explicit ListScreen(std::shared_ptr<Rows> rows) : rows_(std::move(rows)) {}
    std::shared_ptr<TableView> table = std::make_shared<TableView>();

protected:
    void viewDidLoad() override {
        table->setIdentifier("table");
        table->registerCell(kCellId, [] { return std::make_shared<TableViewCell>(CellStyle::Subtitle); });
        table->setDataSource(rows_);
        table->setDelegate(rows_);
        view()->addSubview(table);
    }
    void viewDidLayoutSubviews() override { table->setFrame(view()->bounds()); }

private:
    std::shared_ptr<Rows> rows_;
};

class TableViewTest : public UiTest {
public:
    std::shared_ptr<ListScreen> show(std::shared_ptr<Rows> rows) {
        std::shared_ptr<ListScreen> screen;
        onMain([&] {
            screen = ViewController::create<ListScreen>(rows);
            application().mainWindow()->setRootViewController(ViewController::create<NavigationController>(screen));
        });
        robot.drain();
        return screen;
    }
    void scrollToTheEnd() {
        for (int i = 0; i < 100; ++i) robot.scroll("table", 97);
    }
};

TEST_F(TableViewTest, ScrollingTwoHundredRowsMakesNoMoreCellsThanFitPlusOne) {
    auto rows = std::make_shared<Rows>(200, true);
    auto screen = show(rows);
    double height = 0;
    onMain([&] { height = screen->table->frame().height(); });
    EXPECT_DOUBLE_EQ(height, 667 - 64);
    const int fit = static_cast<int>(std::ceil(height / TableView::kDefaultRowHeight));

    scrollToTheEnd();

    onMain([&] {
        EXPECT_LE(screen->table->cellsMade(), fit + 1);
        EXPECT_LE(static_cast<int>(screen->table->visibleCells().size()), fit + 1);
        EXPECT_EQ(screen->table->indexPathsForVisibleRows().back().row, 199);
    });
    // Every row was asked for once, in order, as it came into view.
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(rows->asked, expected);
}

TEST_F(TableViewTest, AReusedCellThatWasNotResetShowsStaleText) {
    for (const bool resets : {false, true}) {
        SCOPED_TRACE(resets ? "the filler resets its cells" : "the filler forgets to reset");
        TestWorld other;
        UiRobot otherRobot(other, other.device("phone"));
        auto rows = std::make_shared<Rows>(200, resets);
        std::shared_ptr<ListScreen> screen;
        otherRobot.onMain([&] {
            screen = ViewController::create<ListScreen>(rows);
            otherRobot.application().mainWindow()->setRootViewController(ViewController::create<NavigationController>(screen));
        });
        otherRobot.drain();
        for (int i = 0; i < 10; ++i) otherRobot.scroll("table", 97);
        std::vector<std::string> staleRows;
        otherRobot.onMain([&] {
            for (const auto& cell : screen->table->visibleCells()) {
                const int row = screen->table->indexPathForCell(*cell)->row;
                if (row % 2 == 1 && !cell->detailTextLabel()->text().empty()) {
                    staleRows.push_back(cell->textLabel()->text() + ": " + cell->detailTextLabel()->text());
                }
            }
        });
        EXPECT_EQ(staleRows.empty(), resets) << ::testing::PrintToString(staleRows);
    }
}

TEST_F(TableViewTest, AutomaticHeightsAreMeasuredWhenRowsComeIntoView) {
    auto rows = std::make_shared<Rows>(3, true);
    const auto words = [](int count) {
        std::string text;
        for (int n = 0; n < count; ++n) text += "word ";
        return text;
    };
    rows->texts = {"x", words(8), words(16)};
    std::shared_ptr<ListScreen> screen;
    onMain([&] {
        screen = ViewController::create<ListScreen>(rows);
        screen->loadViewIfNeeded();
        screen->table->registerCell(kCellId, [] {
            auto cell = std::make_shared<TableViewCell>(CellStyle::Default);
            cell->textLabel()->setNumberOfLines(0);
            return cell;
        });
        screen->table->setRowHeight(TableView::kAutomaticDimension);
        screen->table->setEstimatedRowHeight(50);
        application().mainWindow()->setRootViewController(ViewController::create<NavigationController>(screen));
    });
    robot.drain();
    onMain([&] {
        // 17-point text: 10.2 points a character, 20.4 a line; 345 points of line hold 33 characters, six
        // words of "word "; 11 points above and below; at least 44.
        EXPECT_DOUBLE_EQ(screen->table->rectForRow({0, 0}).height(), 44);
        EXPECT_NEAR(screen->table->rectForRow({0, 1}).height(), 2 * 20.4 + 22, 1e-9);
        EXPECT_NEAR(screen->table->rectForRow({0, 2}).height(), 3 * 20.4 + 22, 1e-9);
        EXPECT_NEAR(screen->table->rectForRow({0, 2}).minY(), 28 + 44 + 62.8, 1e-9);  // under the header
    });
}

TEST_F(TableViewTest, ReloadsAreCountedAndReadOnTheNextLayout) {
    auto rows = std::make_shared<Rows>(3, true);
    auto screen = show(rows);
    rows->asked.clear();
    onMain([&] {
        screen->table->reloadData();
        screen->table->reloadData();
        EXPECT_TRUE(rows->asked.empty());
    });
    robot.drain();
    onMain([&] { EXPECT_EQ(screen->table->reloadCount(), 2); });
    EXPECT_EQ(rows->asked, (std::vector<int>{0, 1, 2}));
}

TEST_F(TableViewTest, TappingARowFarDownScrollsToItAndSelectsIt) {
    auto rows = std::make_shared<Rows>(200, true);
    auto screen = show(rows);
    ASSERT_TRUE(robot.find("header0"));
    ASSERT_TRUE(robot.tapRow(screen->table, {0, 150}));
    EXPECT_EQ(rows->selected, (std::vector<int>{150}));
    onMain([&] { EXPECT_EQ(screen->table->indexPathForSelectedRow(), (IndexPath{0, 150})); });
    EXPECT_FALSE(robot.existsText("Section 0")) << "the header scrolled out of view";
}

// A section's own footer (a title, no view) wraps a text longer than the width and grows with it: 345
// points hold 44 characters of 13 points, so the 76 characters take two lines of 15.6, and the footer keeps
// the 6.2 points above and below that a one-line title has in its 28.
TEST_F(TableViewTest, ALongSectionFooterWrapsAndTheFooterGrowsToShowItWhole) {
    class Footed : public Rows {
    public:
        Footed() : Rows(2, true) {}
        std::optional<std::string> titleForFooter(TableView&, int) override {
            return "Optional: shown in the lists and on the post's page as the day of the event.";
        }
    };
    auto screen = show(std::make_shared<Footed>());
    onMain([&] {
        auto footer = screen->table->viewWithIdentifier("footer0");
        ASSERT_TRUE(footer);
        EXPECT_EQ(frameText(footer->frame()), "0 116 375 43.6");  // header 28, two rows of 44
        auto label = std::dynamic_pointer_cast<Label>(footer->viewWithTag(1));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->textLayout().lineTexts(),
                  (std::vector<std::string>{"Optional: shown in the lists and on the", "post's page as the day of the event."}));
        EXPECT_EQ(textCutProblem(*label, *footer), "");
        // A one-line title keeps the usual height.
        EXPECT_EQ(frameText(screen->table->viewWithIdentifier("header0")->frame()), "0 0 375 28");
    });
}

// What a bar or the keyboard covers at the top and bottom of the table (its insets) is no place to aim a
// row at: the 603-point table shows rows between 10 and 403 points from its top.
TEST_F(TableViewTest, ScrollingToARowAimsBetweenTheInsets) {
    auto rows = std::make_shared<Rows>(200, true);
    auto screen = show(rows);
    // Row 20 lies under the section's 28-point header: 908 to 952 in the content.
    const struct {
        TableView::ScrollPosition position;
        double offset;
    } cases[] = {
        {TableView::ScrollPosition::Top, 898},       // 908 - 10
        {TableView::ScrollPosition::Middle, 723.5},  // 930 - 393 / 2 - 10
        {TableView::ScrollPosition::Bottom, 549},    // 952 - 393 - 10
    };
    for (const auto& c : cases) {
        onMain([&] {
            screen->table->setContentInset({10, 0, 200, 0});
            screen->table->setContentOffset({0, -10});
            screen->table->scrollToRow({0, 20}, c.position, false);
            EXPECT_DOUBLE_EQ(screen->table->contentOffset().y, c.offset) << static_cast<int>(c.position);
        });
    }
    // Already in view between the insets: no move; below them: brought up to end at 403.
    onMain([&] {
        screen->table->setContentOffset({0, 800});
        screen->table->scrollToRow({0, 20}, TableView::ScrollPosition::None, false);
        EXPECT_DOUBLE_EQ(screen->table->contentOffset().y, 800);
        screen->table->setContentOffset({0, 0});
        screen->table->scrollToRow({0, 20}, TableView::ScrollPosition::None, false);
        EXPECT_DOUBLE_EQ(screen->table->contentOffset().y, 549);
    });
}

}  // namespace
}  // namespace tandivo::test
