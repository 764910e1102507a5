// The log-in screen over a plain root: validation, the version gate before an attempt and on appearance,
// the sign-in errors, auto-login after a restart without any stored password, and password recovery.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/MyTD_Data_Manager.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/auth/server.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/progress_overlay.h"
#include "platform/ui/text_field.h"
#include "shell/VersionGate.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/ui/error_alert_text.h"

namespace tandivo::test {
namespace {

using platform::localizedString;

// Builds the expected alert by putting the limits into the localized pattern, so the expectation
// follows the string table. Callers pass 2 and 15, the shortest and the longest password the form
// accepts.
std::string passwordRangeAlert(int minimum, int maximum) {
    return errorAlertWith(platform::format(localizedString("strlocLoginPasswordInvalid"), {minimum, maximum}));
}

// Adds to the shared log-in fixture two views of what the member sees, the dialog and the overlay.
// Both read the screen again on each call, so a result describes only the moment it was asked for.
class LoginScreen : public LoginScreenTest {
public:
    // The dialog the log-in stack presents, or none.
    std::shared_ptr<platform::ui::AlertController> dialog() {
        // Filled by reference from inside onMain, so the block has to have run before the pointer
        // is returned.
        std::shared_ptr<platform::ui::AlertController> shown;
        robot().onMain([&] {
            if (auto stack = root->presentedViewController()) {
                // The cast gives null both when the stack presents nothing and when it presents
                // something other than an alert controller, so callers need only one null check.
                shown = std::dynamic_pointer_cast<platform::ui::AlertController>(stack->presentedViewController());
            }
        });
        return shown;
    }
    bool overlayVisible(const std::shared_ptr<MyLoginViewController>& screen) {
        // The full qualification is needed: inside the class this member hides the free function
        // of the same name, and an unqualified call would not find it.
        return tandivo::test::overlayVisible(robot(), screen->progressOverlay());
    }
};

// One screen serves all the cases, so each attempt types over the form the previous one left
// behind.
TEST_F(LoginScreen, ValidationStopsBadFormsBeforeAnythingIsSentAndKeepsWhatWasTyped) {
    struct Case {
        std::string email;
        std::string password;
        std::string alert;  // "" when the form passes and the sign-in answers instead
    };
    const std::string badEmail = errorAlert("strlocLoginEmailInvalid");
    // Both password limits are inclusive: 1 and 16 characters are refused, 2 and 15 pass. For the
    // address, "a@" fails while "a@b" is enough.
    const std::vector<Case> cases = {
        {"", "secret", badEmail},
        {"a@", "secret", badEmail},
        {"abc", "secret", badEmail},
        {"a@b", "secret", ""},
        {"nobody@example.com", "x", passwordRangeAlert(2, 15)},
        {"nobody@example.com", "xy", ""},
        {"nobody@example.com", std::string(15, 'p'), ""},
        {"nobody@example.com", std::string(16, 'p'), passwordRangeAlert(2, 15)},
    };
    auto screen = presentLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.email + " / " + c.password);
        logInWith(c.email, c.password);
        const std::string shown = shownAlert();
        // A form that passes gets whatever error the sign-in returns, so the test only requires
        // some alert that is neither of the two validation texts.
        if (c.alert.empty()) {
            EXPECT_NE(shown, badEmail);
            EXPECT_NE(shown, passwordRangeAlert(2, 15));
            EXPECT_FALSE(shown.empty()) << "the service answers the attempt";
        } else {
            EXPECT_EQ(shown, c.alert);
        }
        // The fields are read while the alert is still up, which shows that neither a refused form
        // nor a failed sign-in clears them.
        robot().onMain([&] {
            EXPECT_EQ(screen->usernameField()->text(), c.email);
            EXPECT_EQ(screen->passwordField()->text(), c.password);
        });
        closeAlert();
    }
    // Three of the cases do reach the sign-in, but this test registers no account, so none of them
    // may end in a log-in event.
    EXPECT_TRUE(loginEvents().empty());
    EXPECT_TRUE(loginStackShown());
}

TEST_F(LoginScreen, TheVersionGateBeforeAnAttempt) {
    registerAccount("ana@example.com");
    struct Case {
        std::string name;
        nlohmann::json published;
        std::string alert;
        bool dialog;
        bool signedIn;
    };
    // The accepted row has to stay last. It signs Ana in, and the refused rows expect the log-in
    // screen in place and no event so far.
    const std::vector<Case> cases = {
        {"maintenance", -1, errorAlert("strloc_error_app_maintenance"), false, false},
        {"too old", 106, "", true, false},
        {"nothing published", nullptr, errorAlert("strlocErrorConnection"), false, false},
        {"this build", 105, "", false, true},
    };
    auto screen = presentLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Published while the screen is already up, so the result shows that the gate reads the
        // version again for the attempt and does not rely on what it saw on appearance.
        publishVersion(c.published);
        logInWith("ana@example.com", kFormPassword);
        EXPECT_EQ(shownAlert(), c.alert);
        EXPECT_EQ(dialog() != nullptr, c.dialog);
        // The events are not cleared between cases, so this is a running total: 0 through the
        // three refused rows, then 1.
        EXPECT_EQ(loginEvents().size(), c.signedIn ? 1u : 0u);
        if (!c.signedIn) {
            EXPECT_FALSE(overlayVisible(screen));
        }
        if (auto shown = dialog()) {
            EXPECT_EQ(shown->title(), localizedString("strlocAlertErrorTitle"));
            EXPECT_EQ(shown->message(), localizedString("strloc_error_app_version_old"));
            // Nothing stored on this Device before a log-in start: "OK" only closes the dialog.
            robot().onMain([&] { shown->tapAction(0); });
            robot().drain();
            // Asks the screen again, because the pointer held in shown stays non-null after the
            // dialog has closed.
            EXPECT_EQ(dialog(), nullptr);
            robot().onMain([&] { EXPECT_TRUE(robot().application().openedURLs().empty()); });
        }
        closeAlert();
    }
}

TEST_F(LoginScreen, TheNewVersionDialogOpensTheStoredDownloadAddress) {
    // A member whose log-in start stored the constants; auto-login meets the raised version.
    EXPECT_FALSE(world_.world().shared<platform::cloud::DatabaseServer>().setValue(
        "test_marsek/constants/APP_DOWNLOAD_LINK_IOS/details",
        {{"constantId", "APP_DOWNLOAD_LINK_IOS"}, {"value", "https://example.org/tandivo/get"}}));
    // The order matters: the address is on the server before the log-in start reads the constants,
    // and the version is raised only after that start has finished. Raised earlier, it could meet
    // the gate before the address is stored.
    loggedInMember("ana@example.com");
    MyTandivo::dataManager().initializeProfileJustLoggedIn({});
    world_.drain();
    publishVersion(106);
    presentLogin();
    auto shown = dialog();
    ASSERT_TRUE(shown);
    // The same action only closes the dialog when no address is stored; here it has one to open.
    robot().onMain([&] { shown->tapAction(0); });
    robot().drain();
    robot().onMain([&] {
        EXPECT_EQ(robot().application().openedURLs(), std::vector<std::string>{"https://example.org/tandivo/get"});
    });
    EXPECT_TRUE(loginStackShown());
}

// Differs from the gate before an attempt in one row: with nothing published the appearance stays
// silent, while an attempt reports a connection error.
TEST_F(LoginScreen, AnAppearanceWithAutoLoginOffSpeaksOnlyWhenTheBuildMayNotBeUsed) {
    struct Case {
        nlohmann::json published;
        std::string alert;
        bool dialog;
    };
    const std::vector<Case> cases = {
        {-1, errorAlert("strloc_error_app_maintenance"), false},
        {105, "", false},
        {106, "", true},
        {nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.published.dump());
        publishVersion(c.published);
        presentLogin();
        EXPECT_EQ(shownAlert(), c.alert);
        EXPECT_EQ(dialog() != nullptr, c.dialog);
        closeAlert();
        // Takes the whole log-in stack down, so that the next case presents a new screen and its
        // appearance runs the gate again.
        robot().onMain([&] { root->dismiss(false); });
        robot().drain();
    }
}

TEST_F(LoginScreen, AVersionReadThatNeverAnswersGivesUpAfterFifteenSeconds) {
    registerAccount("ana@example.com");
    // A phone that never reached the cloud has no copy of the version to answer from.
    world_.world().setReachable(world_.device("tablet"), false);
    // The switch comes after the link is cut, so this phone has had no chance to read the version.
    usePhone("tablet");
    auto screen = presentLogin();
    // Uses up the whole timeout of the gate on appearance first, so that the alert expected later
    // can only come from the attempt.
    robot().advance(VersionGate::kTimeoutMs);
    EXPECT_EQ(shownAlert(), "") << "the gate on appearance gives up silently";
    logInWith("ana@example.com", kFormPassword);
    EXPECT_TRUE(overlayVisible(screen));
    // Stops one millisecond short of the limit and then adds that one, which pins the timeout to
    // the exact value: silent at kTimeoutMs - 1, alert at kTimeoutMs.
    robot().advance(VersionGate::kTimeoutMs - 1);
    EXPECT_EQ(shownAlert(), "");
    robot().advance(1);
    EXPECT_EQ(shownAlert(), errorAlert("strlocErrorConnection"));
    EXPECT_FALSE(overlayVisible(screen));
    closeAlert();
    // The late answer is dropped: no sign-in behind the member's back.
    world_.world().setReachable(*current_, true);
    robot().advance(1000);
    EXPECT_TRUE(loginEvents().empty());
    EXPECT_EQ(shownAlert(), "");
}

TEST_F(LoginScreen, SignInErrorsOfTheService) {
    registerAccount("ana@example.com");
    struct Case {
        std::string name;
        std::string email;
        std::string password;
        int earlierWrongAttempts;
        std::string alert;
    };
    // Wrong attempts on Ana's account add up across the rows. The last row makes five more after
    // the one in the first, and then even the right password is refused.
    const std::vector<Case> cases = {
        {"wrong password", "ana@example.com", "not-the-one", 0, errorAlert("strlocLoginErrorPasswordWrong")},
        {"unknown account", "nobody@example.com", kFormPassword, 0, errorAlert("strlocLoginErrorAccountNotFound")},
        // Too many attempts has no words of its own.
        {"any other", "ana@example.com", kFormPassword, 5, errorAlert("strlocErrorConnection")},
    };
    presentLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each failed attempt raises its own alert, which is closed before the next one is typed.
        for (int i = 0; i < c.earlierWrongAttempts; ++i) {
            logInWith(c.email, "not-the-one");
            closeAlert();
        }
        logInWith(c.email, c.password);
        EXPECT_EQ(shownAlert(), c.alert);
        closeAlert();
    }
    EXPECT_TRUE(loginStackShown());
}

TEST_F(LoginScreen, ARestartWithAutoLoginOnLogsInByItselfWithoutAnyStoredPassword) {
    registerAccount("ana@example.com");
    presentLogin();
    logInWith("ana@example.com", kFormPassword);
    robot().advance(5000);  // the first opening's loading screen closes
    ASSERT_FALSE(loginStackShown());

    restartPhone();
    // Drops the event of the typed log-in, so that the one expected below can only come from the
    // automatic one.
    events_.clear();
    auto screen = presentLogin();
    // The screen can still be read although its stack is already gone, because the test holds a
    // shared pointer to it.
    robot().onMain([&] {
        EXPECT_EQ(screen->usernameField()->text(), "ana@example.com");
        EXPECT_EQ(screen->passwordField()->text(), "");
        EXPECT_TRUE(screen->passwordField()->secureTextEntry());
    });
    EXPECT_FALSE(loginStackShown()) << "signed in from the saved session";
    EXPECT_EQ(loginEvents(), std::vector<std::string>{MyTD_EVENT_LOGGED_IN});
    // The password was typed before the restart, so both the phone's files and the log are
    // searched for it.
    EXPECT_FALSE(folderContains(current_->dataFolder(), kFormPassword));
    for (const std::string& line : log_.lines()) EXPECT_EQ(line.find(kFormPassword), std::string::npos) << line;
}

TEST_F(LoginScreen, WithoutTheSavedSessionAutoLoginStaysIdleWithTheEmailFilled) {
    registerAccount("ana@example.com");
    // A false result means no error, here and for the sign-out below.
    ASSERT_FALSE(loginMember("ana@example.com", kFormPassword));
    // The service's session is gone; the log-in record still says auto-login.
    ASSERT_FALSE(current_->shared<platform::cloud::AuthClient>().signOut());
    // The log-in made as preparation leaves its own event, which would otherwise break the check
    // for none.
    events_.clear();
    auto screen = presentLogin();
    EXPECT_TRUE(loginStackShown());
    EXPECT_EQ(shownAlert(), "");
    EXPECT_FALSE(overlayVisible(screen));
    EXPECT_TRUE(loginEvents().empty());
    robot().onMain([&] { EXPECT_EQ(screen->usernameField()->text(), "ana@example.com"); });
}

TEST_F(LoginScreen, PasswordRecovery) {
    registerAccount("ana@example.com");
    struct Case {
        std::string address;
        bool reachable;
        std::string alert;
        size_t mails;
    };
    // The mails column is the total in the outbox, not the number sent by the row: the bad address
    // leaves 0, the good one makes it 1, and the offline try keeps it at 1.
    const std::vector<Case> cases = {
        {"x", true, errorAlert("strlocLoginEmailInvalid"), 0},
        {"ana@example.com", true,
         localizedString("strlocAlertSuccessTitle") + " / " + localizedString("strlocLoginForgotPasswordAlertSuccessMessage"), 1},
        {"ana@example.com", false, errorAlert("strlocErrorConnection"), 1},
    };
    presentLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Set before the dialog opens and for each row, so the last row runs its whole recovery
        // without the network.
        world_.world().setReachable(*current_, c.reachable);
        ASSERT_TRUE(robot().tap("forgotPasswordButton"));
        auto shown = dialog();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title(), localizedString("strlocLoginForgotPasswordAlertTitle"));
        // Action 1 submits the address. The answer comes as a separate alert, read after the
        // drain.
        robot().onMain([&] {
            shown->textFields().front()->setText(c.address);
            shown->tapAction(1);
        });
        robot().drain();
        EXPECT_EQ(shownAlert(), c.alert);
        EXPECT_EQ(world_.world().shared<platform::cloud::AuthServer>().passwordResetOutbox().size(), c.mails);
        closeAlert();
    }
}

}  // namespace
}  // namespace tandivo::test
