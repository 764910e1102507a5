// What the executable takes for a settled launch, looked at in the states a launch passes through: only the
// log-in screen waiting for the member, or the root uncovered, counts. The states between the halves of a
// transition are looked at within the turn that started it, as a look that comes between them would see them.
#include <gtest/gtest.h>

#include "app/settled_top_screen.h"
#include "platform/ui/alert_controller.h"
#include "shell/MyLoadingViewController.h"
#include "tests/shell/root_fixture.h"

namespace tandivo::test {
namespace {

using platform::ui::ViewController;

class SettledTopScreen : public LaunchTest {
protected:
    // What the executable's look answers now, or right after what runs first in the same main-queue turn.
    std::string top(const std::function<void()>& first = {}) {
        std::string shown;
        robot().onMain([&] {
            if (first) first();
            shown = app::settledTopScreen(*MyAppDelegate::instance());
        });
        return shown;
    }
};

TEST_F(SettledTopScreen, NothingWhileTheLaunchScreenWaits) {
    launch();
    EXPECT_EQ(top(), "");
}

TEST_F(SettledTopScreen, TheLogInScreenOnlyWhileItWaitsForTheMemberAlone) {
    launchAndWait();
    EXPECT_EQ(top(), "the log-in screen");
    const auto login = loginScreen();
    ASSERT_TRUE(login);
    EXPECT_EQ(top([&] { login->progressOverlay().showHUD(*login->view(), ""); }), "") << "a log-in under way";
    EXPECT_EQ(top([&] { login->progressOverlay().hideHUDWithDuration(0); }), "the log-in screen");

    const auto stack = std::dynamic_pointer_cast<platform::ui::NavigationController>(presented());
    ASSERT_TRUE(stack);
    robot().onMain([&] {
        stack->present(ViewController::create<platform::ui::AlertController>("Errore", "Connection Error",
                                                                            platform::ui::AlertController::Style::Alert),
                       false);
    });
    robot().drain();
    EXPECT_EQ(top(), "") << "an alert waits for the member's tap over the log-in screen";
    robot().onMain([&] { stack->dismiss(false); });
    robot().drain();
    EXPECT_EQ(top(), "the log-in screen");

    ASSERT_TRUE(robot().tap("notHaveAccountButton"));
    EXPECT_EQ(top(), "") << "the registration pushed over the log-in screen";
}

TEST_F(SettledTopScreen, NothingWhileTheLogInStackLeavesThenTheRootItUncovered) {
    launchAndWait();
    const auto root = this->root();
    ASSERT_TRUE(root);
    // The log-in stack's dismissal begun, as a completed log-in begins it, and not finished.
    EXPECT_EQ(top([&] { root->dismiss(true); }), "");
    robot().drain();
    EXPECT_EQ(top(), "the tab bar root");
}

TEST_F(SettledTopScreen, TheRootByItsKindOnceUncoveredAndNothingWhileAnyScreenCoversIt) {
    launchSideMenuLoggedIn("ana@example.com");
    EXPECT_EQ(top(), "the side-menu root");
    const auto root = this->root();
    robot().onMain([&] { root->present(ViewController::create<MyLoadingViewController>(), false); });
    robot().drain();
    EXPECT_EQ(top(), "") << "a screen that is no navigation stack over the root";
}

TEST_F(SettledTopScreen, TheTabBarRootOnceTheFirstOpeningsLoadingScreenIsGone) {
    createAccount("ana@example.com");
    launchAndWait();
    logInByTaps(robot(), "ana@example.com", kPassword);
    EXPECT_EQ(top(), "") << "the loading screen over the log-in screen";
    robot().advance(4000);
    EXPECT_EQ(top(), "the tab bar root");
}

}  // namespace
}  // namespace tandivo::test
