// A member's first opening on a phone: the loading screen covers the log-in stack until the store has
// been calm for more than three seconds, then the whole stack closes; later openings go straight through.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_DBManager.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/snapshot.h"
#include "shell/MyLoadingViewController.h"
#include "tests/shell/shell_fixture.h"

namespace tandivo::test {
namespace {

// Logs members in through the log-in screen and moves the clock by hand to check when the loading
// screen closes. That screen is presented by the log-in stack, which the root presents, so a test
// reads both layers to see how far the opening has come. Time passes in calls to advance, in
// milliseconds, and what the tests expect at each second follows from the polls of the store. The
// tests register an account before logging in with it.
class FirstOpening : public LoginScreenTest {
public:
    // The loading screen over the log-in stack, or none.
    std::shared_ptr<MyLoadingViewController> loading() {
        // Filled on the main thread through the captured reference. The cast leaves it null when
        // another kind of screen is over the stack, so that counts as no loading screen too.
        std::shared_ptr<MyLoadingViewController> shown;
        robot().onMain([&] {
            if (auto stack = root->presentedViewController()) {
                shown = std::dynamic_pointer_cast<MyLoadingViewController>(stack->presentedViewController());
            }
        });
        return shown;
    }
    // One log line stands for one start of the profile, so a start run twice shows up as 2.
    size_t loginStarts() const { return logLinesWith(log_, "MyTD_Data_Manager:initializeProfileJustLoggedIn"); }
};

TEST_F(FirstOpening, TheLoadingScreenClosesAtTheFirstCalmPollThenTheLogInStackCloses) {
    registerAccount("ana@example.com");
    auto screen = presentLogin();
    retype("usernameField", "ana@example.com");
    retype("passwordField", kFormPassword);
    const std::string dump = robot().dump();
    // Looked for while the password is still in its field, before the tap: the dump must not carry
    // it in plain text.
    EXPECT_EQ(dump.find(kFormPassword), std::string::npos) << dump;
    EXPECT_NE(dump.find("••••••••••••••"), std::string::npos) << "secure entry shows bullets\n" << dump;
    snapshot("login-filled.png");
    ASSERT_TRUE(robot().tap("loginButton"));
    auto cover = loading();
    ASSERT_TRUE(cover);
    EXPECT_EQ(robot().find("message")->displayedText(), platform::localizedString("strlocUpdatingFirstTime"));
    // Authentication has already finished here; what still waits under the loading screen is the
    // closing of the stack.
    EXPECT_TRUE(screen->authenticationFinishedFlag());
    snapshot("first-opening-loading.png");
    // The spinner under the text turns where a person sees it: drawn darker than the white screen.
    robot().onMain([&] {
        const auto spinner = cover->view()->viewWithIdentifier("loadingIndicator");
        ASSERT_TRUE(spinner);
        EXPECT_TRUE(spinner->isVisibleInTree());
        // Drawn at scale 1, so the bounds of the spinner's frame serve directly as pixel
        // coordinates.
        const platform::media::Image drawn = platform::ui::Snapshot::render(*cover->view(), 1);
        const platform::ui::Rect at = spinner->frame();
        int marked = 0;
        for (int y = static_cast<int>(at.minY()); y < static_cast<int>(at.maxY()); ++y) {
            // Each comparison adds 0 or 1. White has a red value of 255, so only clearly darker
            // pixels, below 200, are counted.
            for (int x = static_cast<int>(at.minX()); x < static_cast<int>(at.maxX()); ++x) marked += drawn.pixel(x, y).r < 200;
        }
        EXPECT_GT(marked, 40) << "the spinner does not show on the loading screen";
    });

    // Polls at 1, 2 and 3 s find no more than 3,000 ms since the start; the one at 4 s closes it.
    robot().advance(3000);
    EXPECT_TRUE(loading());
    EXPECT_FALSE(MyTandivo::isFirstOpeningDone());
    robot().advance(1000);
    EXPECT_FALSE(loading());
    EXPECT_FALSE(loginStackShown());
    EXPECT_TRUE(MyTandivo::isFirstOpeningDone());
    // The test's own pointer keeps the closed screen alive, so it can still be asked whether its
    // polling stopped.
    robot().onMain([&] { EXPECT_FALSE(cover->polling()); });
    EXPECT_EQ(loginEvents(), std::vector<std::string>{MyTD_EVENT_LOGGED_IN}) << "one sign-in";
    EXPECT_EQ(loginStarts(), 1u) << "one start after log-in";
}

// Each write starts the wait for calm again, so the loading screen outlasts the 4 s it would need
// on a quiet store.
TEST_F(FirstOpening, AWriteEverySecondKeepsItUp) {
    registerAccount("ana@example.com");
    presentLogin();
    logInWith("ana@example.com", kFormPassword);
    ASSERT_TRUE(loading());
    // Writes fall at 1 to 6 s, each after that second's poll, so a poll finds the previous write
    // only about 1,000 ms old.
    for (int second = 0; second < 6; ++second) {
        robot().advance(1000);
        MyTandivo::dbManager().write();
    }
    EXPECT_TRUE(loading());
    // The last write was at 6 s: the polls at 7, 8 and 9 s find 1,000, 2,000 and 3,000 ms, and the
    // one at 10 s finds 4,000 and closes.
    robot().advance(3000);
    EXPECT_TRUE(loading()) << "a poll 3,000 ms after the last write still waits";
    robot().advance(1000);
    EXPECT_FALSE(loginStackShown());
}

// The first opening is remembered for each member, not for the phone: it survives a log-out, yet
// does not let another member skip the wait.
TEST_F(FirstOpening, TheSameMemberGoesStraightThroughAndAnotherMemberWaitsAgain) {
    registerAccount("ana@example.com");
    registerAccount("bea@example.com");
    presentLogin();
    logInWith("ana@example.com", kFormPassword);
    // Long enough for the poll at 4 s, which completes this member's first opening.
    robot().advance(5000);
    ASSERT_FALSE(loginStackShown());

    struct Case {
        std::string email;
        bool loadingScreen;
    };
    for (const Case& c : std::vector<Case>{{"ana@example.com", false}, {"bea@example.com", true}}) {
        SCOPED_TRACE(c.email);
        login().logout({});
        world_.drain();
        presentLogin();
        logInWith(c.email, kFormPassword);
        EXPECT_EQ(loading() != nullptr, c.loadingScreen);
        // With no time advanced, the stack is already gone for the known member, while for the new
        // one it stays up under the loading screen.
        EXPECT_EQ(loginStackShown(), c.loadingScreen);
        robot().advance(5000);
        EXPECT_FALSE(loginStackShown());
    }
}

TEST_F(FirstOpening, AFailedStartLeavesTheMemberOnTheLogInScreen) {
    registerAccount("ana@example.com");
    auto screen = presentLogin();
    // Rules that refuse the member's public profile make the start fail.
    ASSERT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setRules(nlohmann::json{
        {"rules",
         {{"test_marsek",
           {{"public", {{".read", true}}}, {"users", {{"$uid", {{"private", {{".read", true}, {".write", true}}}}}}}}}}}}));
    // The rules above grant only the shared public branch and each member's private one. A path
    // that no rule grants is refused, so the start fails at the member's own public profile
    // although the password is right.
    logInWith("ana@example.com", kFormPassword);
    EXPECT_EQ(shownAlert(), "Errore / Connection Error");
    EXPECT_FALSE(loading());
    EXPECT_TRUE(loginStackShown());
    robot().onMain([&] {
        // No overlay at all and a hidden one both mean that the member is not left behind a
        // spinner.
        auto hud = screen->progressOverlay().hud();
        EXPECT_TRUE(!hud || hud->hidden());
    });
}

}  // namespace
}  // namespace tandivo::test
