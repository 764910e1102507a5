// Indexed alerts and action sheets: buttons in order, the cancel index marking the cancel button, the
// delegate told the index chosen once the alert has closed.
#include <gtest/gtest.h>

#include "platform/ui/indexed_alert.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Shows a three-button IndexedAlert over a root screen, taps a button through the robot and checks
// which index the delegate was told. The fixture keeps the root and the Chooser, show() builds the
// alert on the main queue and drains it, and the tests then read the answer from chosen. As chosen
// is a list compared whole, a second answer for one tap would fail too.
class Chooser : public IndexedAlertDelegate {
public:
    void clickedButtonAtIndex(IndexedAlert&, int index) override { chosen.push_back(index); }
    std::vector<int> chosen;
};

class IndexedAlertTest : public UiTest {
public:
    std::shared_ptr<ViewController> root = showAsRoot<ViewController>();
    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();

    // cancel counts from zero into the three titles: 0 marks "Cancel", while 7 lies past the last
    // title and marks no button.
    void show(AlertController::Style style, std::optional<int> cancel) {
        onMain([&] {
            auto alert = std::make_shared<IndexedAlert>(style, "Photo", "", std::vector<std::string>{"Cancel", "Camera", "Library"}, cancel);
            alert->setDelegate(chooser);
            alert->showIn(*root);
        });
        robot.drain();
    }
};

TEST_F(IndexedAlertTest, ASheetAnswersTheIndexOfTheButtonChosenAfterItCloses) {
    show(AlertController::Style::ActionSheet, 0);
    auto sheet = robot.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->style(), AlertController::Style::ActionSheet);
    ASSERT_EQ(sheet->actions().size(), 3u);
    EXPECT_EQ(sheet->actions()[0].style, AlertAction::Style::Cancel);
    EXPECT_EQ(sheet->actions()[1].style, AlertAction::Style::Default);
    ASSERT_TRUE(robot.tapAlertButton("Camera"));
    EXPECT_EQ(chooser->chosen, std::vector<int>{1});
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(IndexedAlertTest, AnAlertViewWithACancelIndexOutOfRangeHasNoCancelButton) {
    show(AlertController::Style::Alert, 7);
    auto alert = robot.alert();
    ASSERT_TRUE(alert);
    for (const auto& action : alert->actions()) EXPECT_NE(action.style, AlertAction::Style::Cancel) << action.title;
    // The title alone gives no cancel role: this button is index 0 and is answered by that index.
    ASSERT_TRUE(robot.tapAlertButton("Cancel"));
    EXPECT_EQ(chooser->chosen, std::vector<int>{0}) << "still told by index";
}

}  // namespace
}  // namespace tandivo::test
