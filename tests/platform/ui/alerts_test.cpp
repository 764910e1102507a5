// Alerts and sheets, the application's one-button alert outside the modal rules, the progress overlay,
// and timers and animations on World time.
#include <gtest/gtest.h>

#include "platform/ui/alert_controller.h"
#include "platform/ui/animation.h"
#include "platform/ui/application_alerts.h"
#include "platform/ui/button.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/text_field.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

// Puts things on top of a root screen and checks what a person could still read or tap. The
// fixture's root holds one button, "under", whose taps are counted, so a test can tell a covered
// screen from one that takes touches again. Screens, alerts, overlays and timers are set up inside
// onMain, while the robot is driven from the test body, with a drain after the setup so that its
// work has settled first. Handlers append to a local list of events, and comparing the whole list
// checks their order as well as that nothing else ran.
class AlertsTest : public UiTest {
public:
    void SetUp() override {
        onMain([&] {
            root = ViewController::create<ViewController>();
            auto button = std::make_shared<Button>("Under");
            button->setIdentifier("under");
            button->setFrame({100, 300, 100, 40});
            button->addAction(ControlEvent::TouchUpInside, [this] { ++underTaps; });
            root->view()->addSubview(button);
            application().mainWindow()->setRootViewController(root);
        });
        robot.drain();
    }
    std::shared_ptr<ViewController> root;
    int underTaps = 0;
};

TEST_F(AlertsTest, AnActionClosesTheAlertAndThenRunsItsHandler) {
    std::vector<std::string> events;
    std::shared_ptr<AlertController> alert;
    onMain([&] {
        alert = ViewController::create<AlertController>("Forgot password", "Your e-mail", AlertController::Style::Alert);
        alert->addTextField([](TextField& field) { field.setPlaceholder("email"); });
        alert->addAction({"Cancel", AlertAction::Style::Cancel, [&] { events.push_back("cancel"); }});
        // The handler looks at the root's presented controller at the moment it runs: had the
        // alert still been up, the second event would read "still shown". It can still read the
        // field then, because the test's own pointer keeps the alert alive.
        alert->addAction({"Recover", AlertAction::Style::Default, [&] {
                              events.push_back("recover with " + alert->textFields()[0]->text());
                              events.push_back(root->presentedViewController() ? "still shown" : "closed");
                          }});
        root->present(alert, true);
    });
    robot.drain();
    ASSERT_EQ(robot.alert(), alert);
    EXPECT_TRUE(robot.existsText("Your e-mail"));
    ASSERT_TRUE(robot.type("alertTextField0", "a@b.it"));  // the field already has the focus
    EXPECT_NE(robot.tapProblem("under").find("is covered by"), std::string::npos) << "the alert covers the screen";
    ASSERT_TRUE(robot.tapAlertButton("Recover"));
    EXPECT_EQ(events, (std::vector<std::string>{"recover with a@b.it", "closed"}));
    EXPECT_EQ(robot.alert(), nullptr);
}

TEST_F(AlertsTest, ApplicationAlertsShowOverAnythingAndWaitTheirTurn) {
    onMain([&] {
        // A screen is already presented when the two alerts are asked for, and the empty refusals
        // show that neither request was turned down for it. The second alert appears only after
        // the first one's button is tapped.
        root->present(ViewController::create<ViewController>(), false);
        application().alerts().show("Errore", "Connection Error");
        application().alerts().show("Second", "waits");
    });
    robot.drain();
    onMain([&] { EXPECT_TRUE(application().refusals().empty()); });
    ASSERT_TRUE(robot.alert());
    EXPECT_EQ(robot.alert()->title(), "Errore");
    EXPECT_EQ(robot.alert()->message(), "Connection Error");
    ASSERT_TRUE(robot.tapAlertButton(ApplicationAlerts::kButtonTitle));
    ASSERT_TRUE(robot.alert());
    EXPECT_EQ(robot.alert()->title(), "Second");
    ASSERT_TRUE(robot.tapAlertButton("Ok"));
    EXPECT_EQ(robot.alert(), nullptr);
    EXPECT_EQ(robot.dump().find("Window level 2000"), std::string::npos) << "the alert window hides when empty";
}

TEST_F(AlertsTest, TheOverlayBlocksTouchesAndStaysOnItsViewOnceHidden) {
    std::shared_ptr<ProgressOverlay> first;
    onMain([&] {
        first = ProgressOverlay::showOn(*root->view(), false);
        first->setText("Saving");
    });
    EXPECT_NE(robot.tapProblem("under").find("is covered by ProgressOverlay"), std::string::npos);
    onMain([&] {
        first->hide(true);  // the fade's end state applies at once
        EXPECT_TRUE(first->hidden());
        // Hidden overlays still count in the lookup. The first, though hidden, is found until the
        // second goes on top; hiding the topmost takes the second out, and the first is found
        // again.
        EXPECT_EQ(ProgressOverlay::topmostOn(*root->view()), first);
        auto second = ProgressOverlay::showOn(*root->view(), true);
        EXPECT_EQ(ProgressOverlay::topmostOn(*root->view()), second);
        EXPECT_TRUE(ProgressOverlay::hideTopmostOn(*root->view(), false));
        EXPECT_EQ(ProgressOverlay::topmostOn(*root->view()), first);
    });
    // The first overlay is still on the view here, so this tap shows that being hidden is enough
    // to let touches through.
    ASSERT_TRUE(robot.tap("under"));
    EXPECT_EQ(underTaps, 1);
}

TEST_F(AlertsTest, TimersAndAnimationsRunOnWorldTime) {
    std::vector<std::string> events;
    std::shared_ptr<Timer> poll;
    onMain([&] {
        // Only the repeating timer is kept, since it must be invalidated later; the 300 timer
        // fires although its result is dropped.
        poll = Timer::schedule(1000, true, [&](Timer&) { events.push_back("poll"); });
        Timer::schedule(300, false, [&](Timer&) { events.push_back("once"); });
        Animation::animate(250, [&] { root->view()->setAlpha(0.5); }, [&](bool) { events.push_back("faded"); });
        EXPECT_DOUBLE_EQ(root->view()->alpha(), 0.5);
    });
    robot.drain();
    EXPECT_TRUE(events.empty());
    // At 999 the animation (250) and the single timer (300) have finished, in that order, and the
    // poll is not yet due. One more brings the first poll at 1000, and a further 1000 the second
    // at 2000.
    robot.advance(999);
    EXPECT_EQ(events, (std::vector<std::string>{"faded", "once"}));
    robot.advance(1);
    robot.advance(1000);
    onMain([&] { poll->invalidate(); });
    // Long enough for five more polls, so a list still ending in two shows that invalidating
    // stopped the timer.
    robot.advance(5000);
    EXPECT_EQ(events, (std::vector<std::string>{"faded", "once", "poll", "poll"}));
}

}  // namespace
}  // namespace tandivo::test
