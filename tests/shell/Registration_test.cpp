// The registration form pushed from the log-in screen: refill, the specialization picker, validation,
// the service's refusals, a new account through to the closed log-in stack, and the ways back.
#include <gtest/gtest.h>

#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/snapshot.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "shell/MyLoadingViewController.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/MyPrivacyPolicyViewController.h"
#include "shell/MyRegistrationViewController.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/ui/error_alert_text.h"

namespace tandivo::test {
namespace {

using platform::localizedString;

// The account screens live in a navigation controller presented over the root, with the log-in
// screen at its bottom and the form pushed on top. A test opens the form, fills it through its
// identifiers, then reads the alert and the fields back. The helpers look the stack up anew on
// each call, so they follow pushes, pops and the final dismissal.
class Registration : public LoginScreenTest {
public:
    // The log-in stack's navigation controller.
    std::shared_ptr<platform::ui::NavigationController> stack() {
        // Stays null when nothing is presented or when it is not a navigation controller, and
        // top() then gives null as well.
        std::shared_ptr<platform::ui::NavigationController> shown;
        robot().onMain([&] {
            shown = std::dynamic_pointer_cast<platform::ui::NavigationController>(root->presentedViewController());
        });
        return shown;
    }
    std::shared_ptr<platform::ui::ViewController> top() {
        std::shared_ptr<platform::ui::ViewController> shown;
        robot().onMain([&] {
            if (auto navigation = stack()) shown = navigation->topViewController();
        });
        return shown;
    }
    // Gives null if the tap led to some other screen, so callers that use the result check it
    // first.
    std::shared_ptr<MyRegistrationViewController> openRegistration() {
        presentLogin();
        EXPECT_TRUE(robot().tap("notHaveAccountButton"));
        return std::dynamic_pointer_cast<MyRegistrationViewController>(top());
    }

    // The defaults pass the form's own checks, so a case needs to change only the field it is
    // about. Members are also filled by position, as in Form{"Ana", "Li3", ...}, so their order
    // must not change. The specialization is not among them and stays as the screen preselected
    // it.
    struct Form {
        std::string name = "Ana";
        std::string surname = "Rossi";
        std::string email = "ana@example.com";
        std::string password = "secret";
        std::string city = "Turin";
        std::string affiliation = "Molinette";
    };
    void fill(const Form& form) {
        retype("nameTextField", form.name);
        retype("surnamelTextField", form.surname);
        retype("emailTextField", form.email);
        retype("pwdTextField", form.password);
        retype("cityTextField", form.city);
        retype("affiliationTextView", form.affiliation);
    }
    void submit(const Form& form) {
        fill(form);
        ASSERT_TRUE(robot().tap("registrationButton"));
    }
    std::string text(const std::string& identifier) {
        std::string shown;
        // TextInput is the common type of the one-line fields and the affiliation's text view, so
        // one helper reads both.
        auto input = robot().find<platform::ui::TextInput>(identifier);
        robot().onMain([&] { shown = input->text(); });
        return shown;
    }
};

TEST_F(Registration, ValidationRowsInTheirOrderThenTheServicesRefusals) {
    // Forms that pass reach the service, which refuses a taken address: the boundaries that pass make
    // nothing new either.
    const std::string taken = registerAccount("taken@example.com");
    // The same text, with both limits put into it, serves for a password that is too short and for
    // one that is too long.
    const std::string passwordRange =
        errorAlertWith(platform::format(localizedString("strlocLoginPasswordInvalid"), {6, 15}));
    const std::string inUse = errorAlert("strlocRegistrationError_EmailAlreadyInUse");
    struct Case {
        std::string name;
        Form form;
        std::string alert;
    };
    // Starts each case from the passing defaults and applies one change, so the expected alert can
    // be put down to that change.
    auto with = [](auto change) {
        Form form;
        change(form);
        return form;
    };
    // The failing lengths sit just outside the limits: 2 where 3 is the least, 5 and 16 around the
    // password's 6 to 15. Values on the limits must get past the form, which shows in the
    // service's own refusal of the taken address. "a@b" also passes the form, since it has an @,
    // and is turned down only by the service.
    const std::vector<Case> cases = {
        {"first name of 2", with([](Form& f) { f.name = "Al"; }), errorAlert("strlocRegistrationNameError")},
        {"last name of 2", with([](Form& f) { f.surname = "Li"; }), errorAlert("strlocRegistrationSurnameError")},
        {"e-mail without @", with([](Form& f) { f.email = "ana.example.com"; }),
         errorAlert("strlocRegistrationEmailError")},
        {"password of 5", with([](Form& f) { f.password = "12345"; }), passwordRange},
        {"password of 16", with([](Form& f) { f.password = std::string(16, 'p'); }), passwordRange},
        {"city of 2", with([](Form& f) { f.city = "To"; }), errorAlert("strlocRegistrationCityError")},
        {"affiliation of 2", with([](Form& f) { f.affiliation = "AB"; }),
         errorAlert("strlocRegistrationAffiliationError")},
        {"the first failing row wins", with([](Form& f) {
             // Both values are one character short, but the rows are checked from the top and only
             // the name's alert appears.
             f.name = "Al";
             f.city = "To";
         }),
         errorAlert("strlocRegistrationNameError")},
        {"rows of 3, password of 6", Form{"Ana", "Li3", "taken@example.com", "pass-w", "Rho", "ABC"}, inUse},
        {"password of 15", with([](Form& f) {
             f.email = "taken@example.com";
             f.password = std::string(15, 'p');
         }),
         inUse},
        {"an address only the service refuses", with([](Form& f) { f.email = "a@b"; }),
         errorAlert("strlocRegistrationError_EmailNotValid")},
    };
    // One screen serves all the cases: every alert is closed and every field typed again, so no
    // case depends on the one before it.
    openRegistration();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        submit(c.form);
        EXPECT_EQ(shownAlert(), c.alert);
        closeAlert();
        EXPECT_EQ(text("nameTextField"), c.form.name) << "the form keeps what was typed";
        EXPECT_EQ(text("emailTextField"), c.form.email);
        EXPECT_EQ(text("affiliationTextView"), c.form.affiliation);
    }
    EXPECT_EQ(login().loginUser()->getLastUserIdLoggeidIn(), taken) << "no account was made";
    EXPECT_TRUE(loginStackShown());
}

TEST_F(Registration, ANewAccountShowsTheSuccessThenTheLoadingScreenThenTheWholeStackCloses) {
    auto screen = openRegistration();
    ASSERT_TRUE(screen);
    Form form;
    // An unusual string, so that the search through the data folder at the end cannot hit it by
    // chance, as it might a common word like the default "secret".
    form.password = "Zq-unique-77";
    form.city = "San Giovanni in Persiceto di Bologna Sud";  // 40 characters
    ASSERT_EQ(form.city.size(), 40u);
    // Filled without submit(), to take the picture of the completed form before the button is
    // tapped.
    fill(form);
    snapshot("registration-filled.png");
    ASSERT_TRUE(robot().tap("registrationButton"));
    // shownAlert() joins title and message with " / ", so a text that begins with it means the
    // title is empty.
    EXPECT_EQ(shownAlert(), " / Regsitrazione e login effettuati con successo");
    std::shared_ptr<MyLoadingViewController> cover;
    // The loading screen is presented over the navigation controller and not pushed, which is why
    // top() is still the form.
    robot().onMain([&] { cover = std::dynamic_pointer_cast<MyLoadingViewController>(stack()->presentedViewController()); });
    ASSERT_TRUE(cover) << "the loading screen covers the registration screen";
    EXPECT_EQ(top(), screen);
    closeAlert();
    // Four seconds of simulated time let the loading screen finish; the log-in stack under it is
    // then dismissed as a whole.
    robot().advance(4000);
    EXPECT_FALSE(loginStackShown());

    // The record refills the next log-in form, without auto-login and without any password.
    auto record = login().loginUser();
    const std::string uid = record->getLastUserIdLoggeidIn();
    ASSERT_FALSE(uid.empty());
    EXPECT_EQ(record->getEmail(uid), "ana@example.com");
    EXPECT_EQ(record->getCity(uid), form.city);
    EXPECT_EQ(record->getAffiliation(uid), "Molinette");
    EXPECT_EQ(record->getSpecialization(uid), "GENERIC_ID");
    // Compared with "not on", so that a record with the setting off and one without any setting
    // both pass.
    EXPECT_NE(record->getAutoLogin(uid), MyTD_USER_AUTO_LOGIN_ON);
    EXPECT_FALSE(folderContains(current_->dataFolder(), form.password)) << "no password stored";
}

TEST_F(Registration, TheSpecializationIsPreselectedByNameAndChosenInThePicker) {
    // The last registration stored an identifier the table does not know: nothing to show.
    registerMember("old@example.com", "Ana", "CARDIO");
    auto screen = openRegistration();
    EXPECT_EQ(text("specializationTextField"), "");
    EXPECT_EQ(text("nameTextField"), "Ana") << "refilled from the last registration";
    EXPECT_EQ(text("pwdTextField"), "") << "never a password";
    // Every typed row is valid and the address is new, so the empty specialization is the one
    // thing left to refuse.
    submit(Form{"Ana", "Rossi", "new@example.com", "secret", "Turin", "Molinette"});
    EXPECT_EQ(shownAlert(), errorAlert("strlocRegistrationSpecializationError"));
    closeAlert();

    ASSERT_TRUE(robot().tap("specializationTextField"));
    auto picker = std::dynamic_pointer_cast<MyPickerStringMultiValueKeyViewController>(top());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->pickerTitle(), localizedString("strlocRegistrationSpecializationLabel"));
    ASSERT_TRUE(robot().tapRow(picker->tableView(), {0, 0}));
    ASSERT_TRUE(robot().tap("saveButton"));
    EXPECT_EQ(top(), screen);
    // The field shows the text from the table, while the screen keeps the identifier that goes
    // into the account.
    EXPECT_EQ(text("specializationTextField"), "Tutte");
    robot().onMain([&] { EXPECT_EQ(screen->specializationId(), "GENERIC_ID"); });
}

// The page says what it is at its top, and every input is rounded alike: the affiliation's box has the
// fields' 5-point corners, its corner pixel left undrawn.
TEST_F(Registration, ThePageHasItsTitleAndEveryInputIsRounded) {
    openRegistration();
    auto title = robot().find<platform::ui::Label>("pageTitle");
    ASSERT_TRUE(title);
    auto affiliation = robot().find("affiliationTextView");
    robot().onMain([&] {
        EXPECT_EQ(title->text(), "Registrazione");
        // The two labels may have different parents, so both frames are turned into window
        // coordinates before they are compared: the title must end above the first field's label.
        EXPECT_LT(title->convertToWindow(title->bounds()).maxY(),
                  robot().find("nameLabel")->convertToWindow(robot().find("nameLabel")->bounds()).minY());
        // Drawn at two pixels a point, the 5-point corner takes up the first 10 pixels of the
        // edge. Pixel 0 therefore lies outside the curve, and pixel 20, which is 10 points in, is
        // on the straight part of the border.
        const auto drawn = platform::ui::Snapshot::render(*affiliation, 2);
        EXPECT_EQ(drawn.pixel(0, 0).a, 0) << "a square box draws its corner";
        EXPECT_GT(drawn.pixel(20, 0).a, 0) << "its border along the top";
    });
}

TEST_F(Registration, OnAFreshPhoneTheFirstSpecializationIsPreselected) {
    // With no earlier registration the first entry of the table is chosen, unlike the case of a
    // stored but unknown identifier, which leaves the field empty.
    auto screen = openRegistration();
    EXPECT_EQ(text("specializationTextField"), "Tutte");
    robot().onMain([&] { EXPECT_EQ(screen->specializationId(), "GENERIC_ID"); });
    EXPECT_EQ(text("emailTextField"), "");
}

TEST_F(Registration, BackToTheLogInScreenRefillsItAndRunsItsAppearanceAgain) {
    registerAccount("ana@example.com");
    auto screen = openRegistration();
    // Published only once the form is open, so the alert below can come only from the log-in
    // screen checking the version again when it reappears.
    publishVersion(-1);
    ASSERT_TRUE(robot().tap("alreadyHaveAccountButton"));
    auto loginScreen = std::dynamic_pointer_cast<MyLoginViewController>(top());
    ASSERT_TRUE(loginScreen);
    EXPECT_EQ(text("usernameField"), "ana@example.com");
    EXPECT_EQ(shownAlert(), errorAlert("strloc_error_app_maintenance"));
}

TEST_F(Registration, ThePrivacyPageOpens) {
    openRegistration();
    ASSERT_TRUE(robot().tap("privacyButton"));
    EXPECT_TRUE(std::dynamic_pointer_cast<MyPrivacyPolicyViewController>(top()));
}

TEST_F(Registration, TheLogInScreenHandsTheRegistrationABlockThatFillsItsFields) {
    auto registration = openRegistration();
    ASSERT_TRUE(registration);
    robot().onMain([&] {
        // The log-in screen is the first in the stack, still alive under the form, so its fields
        // can be filled while it is covered.
        auto login = std::dynamic_pointer_cast<MyLoginViewController>(stack()->viewControllers().front());
        ASSERT_TRUE(login);
        ASSERT_TRUE(registration->registrationSuccess());
        // Calls the block directly, without an account being made, to test only the hand-over of
        // address and password.
        registration->registrationSuccess()("bea@example.com", "bea-secret");
        EXPECT_EQ(login->usernameField()->text(), "bea@example.com");
        EXPECT_EQ(login->passwordField()->text(), "bea-secret");
    });
}

TEST_F(Registration, AnErrorAlertOfTheAccountScreensShowsWhatFollowsTheLastParenthesisOfAnErrorCodeDescription) {
    // Only a description with "Error Code:" is cut, and then after its last closing parenthesis.
    // In the second case that is the one after "wrong-password", and the space behind it stays,
    // hence two spaces in the result. Without a parenthesis, or without the code, the whole text
    // is shown; with nothing after the parenthesis the message is empty.
    const std::pair<const char*, const char*> cases[] = {
        {"The password is invalid.", "Errore / The password is invalid."},
        {"(auth/17009) Error Code: 17009 (wrong-password) La password non è corretta.",
         "Errore /  La password non è corretta."},
        {"Error Code: 17020 without a parenthesis", "Errore / Error Code: 17020 without a parenthesis"},
        {"(no code here) just text", "Errore / (no code here) just text"},
        {"Error Code: 1 (network)", "Errore / "},
    };
    auto registration = openRegistration();
    ASSERT_TRUE(registration);
    std::shared_ptr<AccountScreen> login;
    robot().onMain([&] { login = std::dynamic_pointer_cast<AccountScreen>(stack()->viewControllers().front()); });
    ASSERT_TRUE(login);
    // The cast gives both entries the same pointer type, which the braced list needs; the log-in
    // and registration screens are then held to the same results.
    for (const std::shared_ptr<AccountScreen>& screen : {login, std::static_pointer_cast<AccountScreen>(registration)}) {
        for (const auto& [description, shown] : cases) {
            robot().onMain([&] {
                // The overlay is put up first, so that the check for a hidden one shows that the
                // alert took it down.
                screen->progressOverlay().showHUD(*screen->view(), "");
                // The error's number is the same in every round, even where the text names
                // another, so the results depend on the description alone.
                screen->alertWithTitle("Errore", platform::Error{"auth", 17009, description});
            });
            robot().drain();
            EXPECT_EQ(shownAlert(), shown) << description;
            EXPECT_FALSE(overlayVisible(robot(), screen->progressOverlay())) << description;
            closeAlert();
        }
    }
}

}  // namespace
}  // namespace tandivo::test
