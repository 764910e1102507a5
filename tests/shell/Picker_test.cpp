// The value picker: single and multiple choice, invalid identifiers, preselections not listed, and the
// result in list order handed back before the pop (never on back).
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/label.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "shell/AutoSingleLabelTableViewCell.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

using Ids = std::vector<std::string>;
using platform::ui::AccessoryType;
using platform::ui::ViewController;

// Each test pushes a picker over three fixed rows, taps them by index, then reads the marks or
// `saved`. `saved` has three readings: no value means the save block was not called, an empty list
// means a save with nothing chosen, and otherwise it holds the ids handed back.
class PickerTest : public ShellScreenTest {
public:
    // Giving `invalid` selects the constructor that takes the invalid ids and has no single-choice
    // argument, so `onlyOne` is ignored in that case.
    void open(const Ids& selected, bool onlyOne, std::optional<Ids> invalid = std::nullopt) {
        picker = stack.push([&] {
            auto made = invalid ? ViewController::create<MyPickerStringMultiValueKeyViewController>(
                                      selected, kIds, *invalid, kValues, "Specialization")
                                : ViewController::create<MyPickerStringMultiValueKeyViewController>(
                                      selected, kIds, kValues, "Specialization", onlyOne);
            made->setSavedPressed([this](const Ids& ids) { saved = ids; });
            return made;
        });
    }
    void tapRow(int row) { ASSERT_TRUE(robot.tapRow(picker->tableView(), {0, row})); }
    // The check marks as shown, one letter per row ("x" checked, "." not).
    std::string marks() {
        std::string shown;
        robot.onMain([&] {
            // The loop is fixed to the three entries of kIds. A row without a cell reads as ".",
            // the same as an unmarked one.
            for (int row = 0; row < 3; ++row) {
                auto cell = picker->tableView()->cellForRow({0, row});
                shown += cell && cell->accessoryType() == AccessoryType::Checkmark ? "x" : ".";
            }
        });
        return shown;
    }

    // The two lists run in parallel: row 1 shows "Biology" and stands for "B".
    const Ids kIds{"A", "B", "C"};
    const Ids kValues{"Anatomy", "Biology", "Cardiology"};
    std::shared_ptr<MyPickerStringMultiValueKeyViewController> picker;
    std::optional<Ids> saved;
};

TEST_F(PickerTest, SingleChoiceMovesTheMarkAndATapOnTheMarkedRowEmptiesIt) {
    open({"A"}, true);
    EXPECT_TRUE(picker->hidesBottomBarWhenPushed());
    EXPECT_EQ(marks(), "x..");
    stack.snapshot("picker-single-choice.png");
    tapRow(1);
    EXPECT_EQ(marks(), ".x.");
    tapRow(1);
    EXPECT_EQ(marks(), "...");
    ASSERT_TRUE(robot.tap("saveButton"));
    // An optional holding an empty list, not an empty optional: the save block ran and was given
    // no ids.
    EXPECT_EQ(saved, Ids{});
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(PickerTest, MultipleChoiceSavesInListOrderWhateverTheOrderOfTaps) {
    open({}, false);
    tapRow(2);
    tapRow(0);
    EXPECT_EQ(marks(), "x.x");
    // The selection itself keeps the order of the taps, C then A; the save puts it into the order
    // of kIds, A then C.
    EXPECT_EQ(picker->idsSelected(), (Ids{"C", "A"}));
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(saved, (Ids{"A", "C"}));
}

TEST_F(PickerTest, AnInvalidRowNeitherGainsNorLosesItsMark) {
    // B is invalid and preselected, C invalid and not selected, so the two taps below try to take
    // one away and to add the other.
    open({"B"}, false, Ids{"B", "C"});
    tapRow(1);
    tapRow(2);
    EXPECT_EQ(marks(), "...") << "invalid rows show no mark, even when preselected";
    robot.onMain([&] {
        auto cell = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(picker->tableView()->cellForRow({0, 2}));
        EXPECT_EQ(cell->myLabel()->textColor(), platform::ui::Color::lightGray());
    });
    // A is the one valid row. Had the tap on B worked, the save would give only A; had the tap on
    // C worked, it would give A, B and C.
    tapRow(0);
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(saved, (Ids{"A", "B"})) << "the preselected invalid id stays selected";
}

TEST_F(PickerTest, APreselectedIdNotListedIsDroppedAndBackHandsNothing) {
    open({"X"}, true);
    EXPECT_EQ(marks(), "...");
    ASSERT_TRUE(robot.tap("saveButton"));
    EXPECT_EQ(saved, Ids{});

    // The save above left an empty list here, which would make the later check for "never called"
    // fail.
    saved.reset();
    open({"A"}, true);
    // Changes the choice from A to C first, so that going back has a change to throw away.
    tapRow(2);
    ASSERT_TRUE(robot.tap("backButton"));
    EXPECT_EQ(saved, std::nullopt);
    EXPECT_EQ(stack.top(), stack.root);
}

TEST_F(PickerTest, FewerTextsThanIdsLeaveTheLastRowsBlank) {
    // Built here because open() passes all three texts. Row 2 has the id C and no text at its
    // index, and must still give a cell.
    picker = stack.push([&] {
        return ViewController::create<MyPickerStringMultiValueKeyViewController>(Ids{}, kIds, Ids{"Anatomy"}, "Short", true);
    });
    robot.onMain([&] {
        auto cell = std::dynamic_pointer_cast<AutoSingleLabelTableViewCell>(picker->tableView()->cellForRow({0, 2}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->myLabel()->text(), "");
    });
}

}  // namespace
}  // namespace tandivo::test
