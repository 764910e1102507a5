// Action sheets on a phone (a list at the bottom, anchors ignored) and on a tablet (a popover with its
// arrow at the anchor, refused without one), and a screen that hides the tab bar itself.
#include <gtest/gtest.h>

#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/popover_arrow.h"
#include "platform/ui/tab_bar.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/window.h"
#include "tests/support/ui/frame_text.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// A conversation-like screen whose right bar button opens an attach sheet: the cancel action first, as the
// messaging screens list it, anchored to the bar button and presented by the navigation controller.
class AttachScreen : public ViewController {
public:
    // Titles are added as handlers run, and the tests compare the whole list, so an action that
    // fired twice or a second action that fired would show.
    std::vector<std::string> chosen;
    // Counts the calls of the completion given to present(), not the calls of openAttachOption(),
    // so a refused sheet leaves it at 0.
    int presentedSheets = 0;
    // When false, the sheet's popoverAnchor() is left untouched, which a phone accepts and a
    // tablet refuses.
    bool anchored = true;

    void openAttachOption() {
        auto sheet = ViewController::create<AlertController>("", "", AlertController::Style::ActionSheet);
        // The handlers and the completion hold the screen weakly: they don't keep it alive, and
        // one that runs after the screen has gone does nothing.
        std::weak_ptr<AttachScreen> weak = std::static_pointer_cast<AttachScreen>(shared_from_this());
        for (const std::string title : {"Cancel", "Photo", "Document"}) {
            // The number in the identifier "alertActionN" follows the order of adding, not the
            // place on the sheet: "Cancel" is 0, "Photo" 1 and "Document" 2. Each handler captures
            // its own copy of the title, so it doesn't depend on the loop variable.
            sheet->addAction({title, title == "Cancel" ? AlertAction::Style::Cancel : AlertAction::Style::Default, [weak, title] {
                                  if (auto self = weak.lock()) self->chosen.push_back(title);
                              }});
        }
        // viewDidLoad() sets the right item, so the view has to be loaded before this runs;
        // front() needs a list that isn't empty.
        if (anchored) sheet->popoverAnchor().setBarButtonItem(navigationItem().rightItems().front());
        // The navigation controller does the presenting, so the screen must already be inside one.
        navigationController()->present(sheet, true, [weak] {
            if (auto self = weak.lock()) ++self->presentedSheets;
        });
    }

protected:
    void viewDidLoad() override {
        setTitle("Chat");
        std::weak_ptr<AttachScreen> weak = std::static_pointer_cast<AttachScreen>(shared_from_this());
        // The button runs the same method that the refusal test calls directly, so both ways build
        // the same sheet.
        navigationItem().setRightItem({"Attach", std::nullopt, "attachButton", BarButtonItem::Style::Plain, true, [weak] {
                                           if (auto self = weak.lock()) self->openAttachOption();
                                       }});
    }
};

// A test calls show() before anything else; until then the screen pointer is null and there is no
// button to tap.
class SheetsTest : public UiTest {
public:
    void show(bool tablet) {
        // The tablet is chosen before the screen is created, so the screen is shown on it from the
        // start.
        if (tablet) robot.useTablet();
        screen = showAsRoot<AttachScreen>(true);
    }
    // Gives a view's frame in window coordinates, so that views with different parents, such as
    // the bar button and the arrow, can be compared. An identifier that isn't found gives a
    // default Rect, and the caller's comparison fails instead of a null view being read.
    Rect windowFrame(const std::string& identifier) {
        auto view = robot.find(identifier);
        Rect frame;
        if (view) onMain([&] { frame = view->convertToWindow(view->bounds()); });
        return frame;
    }
    std::shared_ptr<AttachScreen> screen;
};

TEST_F(SheetsTest, OnAPhoneTheSheetIsAListAtTheBottomWhateverItsAnchor) {
    show(false);
    ASSERT_TRUE(robot.tap("attachButton"));
    auto sheet = robot.alert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(screen->presentedSheets, 1);
    onMain([&] { EXPECT_FALSE(sheet->isPopover()); });
    EXPECT_FALSE(robot.exists("popoverArrow"));
    // Added first, the cancel action still goes last, in a box of its own at the bottom margin; the other
    // actions end one margin above it, in the order they were added.
    EXPECT_EQ(frameText(windowFrame("alertAction0")), "8 615 359 44");
    // The box and its only button have the same frame: 667 - 8 - 44 = 615 from the top, and 375 -
    // 2 * 8 = 359 wide.
    EXPECT_EQ(frameText(windowFrame("sheetCancelBox")), "8 615 359 44");
    EXPECT_EQ(frameText(windowFrame("alertAction2")), "8 563 359 44");
    // This row ends at 518.5 + 44 = 562.5 and the next starts at 563; the half point between them
    // is one pixel at 2 pixels a point.
    EXPECT_EQ(frameText(windowFrame("alertAction1")), "8 518.5 359 44");
    // tapProblem() answers with an empty text when the view can be tapped, and with some text
    // otherwise.
    EXPECT_EQ(robot.tapProblem("alertAction0"), "") << "the cancel action is a button on a phone";
    const auto png = robot.picture("sheet_on_a_phone");
    // Pixel (20, 20) is point (10, 10), far above the first row at 518.5, so it shows the screen
    // and not the sheet. The bound leaves the exact strength of the dimming open.
    EXPECT_LT(png.pixel(20, 20).r, 0xD0) << "the screen underneath is dimmed";

    ASSERT_TRUE(robot.tapAlertButton("Photo"));
    // Only "Photo" is there: closing the sheet through another action must not run the cancel
    // handler as well.
    EXPECT_EQ(screen->chosen, (std::vector<std::string>{"Photo"}));
    EXPECT_EQ(robot.alert(), nullptr);
}

TEST_F(SheetsTest, OnATabletTheSheetIsAPopoverPointingAtTheRightBarButton) {
    show(true);
    ASSERT_TRUE(robot.tap("attachButton"));
    ASSERT_NE(robot.alert(), nullptr);
    const Rect button = windowFrame("attachButton");
    const Rect arrow = windowFrame("popoverArrow");
    EXPECT_EQ(arrow.minY(), button.maxY()) << "the arrow's tip touches the bar button";
    EXPECT_EQ(arrow.midX(), button.midX());
    // The first row to measure is action 1, because action 0 is the cancel action and a popover
    // gives it no button.
    const Rect box = windowFrame("alertAction1");
    EXPECT_GE(box.minY(), arrow.maxY());
    EXPECT_LE(box.maxX(), 768 - 8) << "the popover stays inside the screen's margin";
    EXPECT_NE(robot.tapProblem("alertAction0"), "") << "a popover has no cancel button";
    const auto png = robot.picture("sheet_on_a_tablet");
    // Pixel (20, 300) is point (10, 150), near the left edge and away from the popover at the
    // right.
    EXPECT_EQ(png.pixel(20, 300), (platform::media::Rgba{0xFF, 0xFF, 0xFF, 0xFF})) << "the screen underneath is not dimmed";
    // The arrow points up, so maxY is its wide base. Four pixels less is two points above the
    // base, on the centre line, where the fill is solid; nearer the tip the edges would blend into
    // the pixel.
    const auto tip = png.pixel(static_cast<int>(arrow.midX() * 2), static_cast<int>(arrow.maxY() * 2) - 4);
    EXPECT_EQ(tip, (platform::media::Rgba{0xF2, 0xF2, 0xF2, 0xFF})) << "the arrow is drawn in the popover's colour";

    ASSERT_TRUE(robot.tapOutsidePopover());
    EXPECT_EQ(screen->chosen, (std::vector<std::string>{"Cancel"})) << "a tap beside the popover is its cancel";
    EXPECT_EQ(robot.alert(), nullptr);
}

TEST_F(SheetsTest, OnATabletASheetWithoutAnAnchorOnScreenIsRefused) {
    show(true);
    struct Case {
        const char* name;
        std::function<void(AttachScreen&)> arrange;
    };
    for (const Case& c : {Case{"no anchor", [](AttachScreen& s) { s.anchored = false; }},
                          Case{"its bar button is gone", [](AttachScreen& s) {
                                   s.navigationController()->setNavigationBarHidden(true, false);
                               }}}) {
        SCOPED_TRACE(c.name);
        onMain([&] {
            c.arrange(*screen);
            // Called directly instead of through the bar button, so that it also works when the
            // navigation bar is hidden.
            screen->openAttachOption();
        });
        // No robot tap came before this, so the queued work has to be run here before the outcome
        // is read.
        robot.drain();
        EXPECT_EQ(robot.alert(), nullptr);
        EXPECT_EQ(screen->presentedSheets, 0) << "the completion is never called";
        onMain([&] {
            // An ASSERT leaves only the lambda, which is enough to keep back() from reading an
            // empty list.
            ASSERT_FALSE(application().refusals().empty());
            EXPECT_EQ(application().refusals().back().reason, "a sheet on a tablet needs a bar button item or a source view");
        });
    }
}

TEST_F(SheetsTest, OnATabletASheetMayPointAtARectangleOfTheScreensOwnView) {
    show(true);
    onMain([&] {
        // With the bar hidden, the screen's view starts at the top of the window, so the rectangle
        // given in the view's coordinates can be compared with window frames below.
        screen->navigationController()->setNavigationBarHidden(true, false);
        auto sheet = ViewController::create<AlertController>("", "", AlertController::Style::ActionSheet);
        sheet->addAction({"Report", AlertAction::Style::Destructive, nullptr});
        // The rectangle spans x 600 to 640 and y 960 to 1000, which gives the expected arrow: its
        // middle at 620, its tip at 960.
        sheet->popoverAnchor().setSourceView(screen->view(), {600, 960, 40, 40});
        screen->navigationController()->present(sheet, true);
    });
    robot.drain();
    ASSERT_NE(robot.alert(), nullptr);
    const Rect arrow = windowFrame("popoverArrow");
    EXPECT_EQ(arrow.maxY(), 960) << "no room below: the popover goes above, its arrow down to the rectangle";
    EXPECT_EQ(arrow.midX(), 620);
    auto shown = robot.find<PopoverArrow>("popoverArrow");
    onMain([&] { EXPECT_FALSE(shown->pointsUp()); });
}

// A tab whose screen hides the tab bar itself while it shows.
class FullHeightScreen : public ViewController {
protected:
    // Both overrides need the screen to be in a tab bar controller. They work as a pair: without
    // the one below, the bar would stay hidden on the tab shown next.
    void viewWillAppear(bool) override { tabBarController()->setTabBarHidden(true); }
    void viewWillDisappear(bool) override { tabBarController()->setTabBarHidden(false); }
};

TEST_F(UiTest, AScreenThatHidesTheTabBarGetsTheFullHeight) {
    std::shared_ptr<TabBarController> tabs;
    std::shared_ptr<ViewController> full;
    onMain([&] {
        tabs = ViewController::create<TabBarController>();
        auto first = ViewController::create<ViewController>();
        first->setTitle("Chats");
        full = ViewController::create<FullHeightScreen>();
        full->setTitle("Live");
        full->loadViewIfNeeded();
        // A colour of its own, so that the pixel read at the bottom can't come from a bar or from
        // the window behind.
        full->view()->setBackgroundColor(Color::rgb(0x223344));
        tabs->setViewControllers({first, full});
        application().mainWindow()->setRootViewController(tabs);
    });
    robot.drain();
    ASSERT_TRUE(robot.tapTab(1));
    onMain([&] {
        // Hiding the bar changes the space left for the screen; the layout is run now so that the
        // frames read next are the new ones.
        application().layoutNow();
        EXPECT_TRUE(tabs->tabBarHidden());
        EXPECT_EQ(full->view()->frame(), (Rect{0, 0, 375, 667}));
    });
    const auto png = robot.picture("tab_bar_hidden_by_its_screen");
    // The picture has rows 0 to 1333, so row 1332 is the last but one, in the middle of the width,
    // where the tab bar would otherwise be.
    EXPECT_EQ(png.pixel(375, 2 * 667 - 2), (platform::media::Rgba{0x22, 0x33, 0x44, 0xFF})) << "the screen reaches the bottom";

    // The hidden bar offers no tab to tap, so the first tab is selected in code.
    onMain([&] { tabs->setSelectedIndex(0); });
    robot.drain();
    onMain([&] {
        application().layoutNow();
        EXPECT_FALSE(tabs->tabBarHidden());
        EXPECT_FALSE(tabs->tabBar()->hidden());
        // The screen gives back the 49 points of the bar, which leaves 618 of the 667.
        EXPECT_EQ(tabs->selectedViewController()->view()->frame(), (Rect{0, 0, 375, 667 - 49}));
    });
}

}  // namespace
}  // namespace tandivo::test
