/*
 * Leads a member from the form to the opened application by two routes: typed credentials, or the
 * saved session when auto-login is on. Both go through checkVersionThen, meet in loginSuccess, and
 * continue with startAfterLogin and then firstOpeningDecision. viewWillAppear picks the starting
 * point at each appearance. Password recovery and registration are side paths; registration hands
 * its e-mail and password back into the two fields. The asynchronous steps hold the screen weakly,
 * so an answer that arrives after it is gone is dropped.
 */
#include "shell/ConnectionAlert.h"
#include "shell/MyLoginViewController.h"

#include "core/MyTandivo.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "shell/MyRegistrationViewController.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kMargin = 32;
constexpr double kTop = 160;
constexpr double kRowHeight = 44;
constexpr double kGap = 16;

// The sign-in errors of the authentication service that have words of their own.
constexpr int64_t kInvalidEmail = 17008;
constexpr int64_t kWrongPassword = 17009;
constexpr int64_t kUserNotFound = 17011;

// Gives a string table key, not the text itself. An invalid e-mail shares the wrong password's
// words, so 17008 and 17009 look the same to the member; a code outside the three, such as 17010,
// falls through to the connection message.
const char* signInMessage(const platform::Error& error) {
    if (error.code == kInvalidEmail || error.code == kWrongPassword) return "strlocLoginErrorPasswordWrong";
    if (error.code == kUserNotFound) return "strlocLoginErrorAccountNotFound";
    return "strlocErrorConnection";
}

}  // namespace

// Callbacks capture this instead of a strong pointer, so a pending answer does not keep a closed
// screen alive. It relies on shared_from_this, so it cannot be used in the constructor, before a
// shared_ptr owns the object.
std::weak_ptr<MyLoginViewController> MyLoginViewController::weakSelf() {
    return std::static_pointer_cast<MyLoginViewController>(shared_from_this());
}

void MyLoginViewController::viewDidLoad() {
    const auto self = std::static_pointer_cast<MyLoginViewController>(shared_from_this());
    auto recogniser = std::make_shared<platform::ui::TapGestureRecognizer>([weak = weakSelf()] {
        if (auto screen = weak.lock()) screen->hideKeyboard();
    });
    // The recogniser covers the whole view; with cancelling on, a tap that closes the keyboard
    // would be taken away from the button or field under it.
    recogniser->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(recogniser);
    usernameField_ = makeField("usernameField", "strlocLoginEmailPlaceHolder");
    passwordField_ = makeField("passwordField", "strlocLoginPasswordPlaceHolder");
    passwordField_->setSecureTextEntry(true);
    // The delegate link is what brings the return key of both fields to shouldReturn.
    usernameField_->setDelegate(weakSelf());
    passwordField_->setDelegate(weakSelf());
    loginButton_ = makeMainButton("loginButton", "strlocLoginButton");
    loginButton_->addTarget(self, &MyLoginViewController::loginButtonPressed, platform::ui::ControlEvent::TouchUpInside);
    forgotPasswordButton_ = std::make_shared<platform::ui::Button>(localizedString("strlocLoginForgotPasswordButton"));
    forgotPasswordButton_->setIdentifier("forgotPasswordButton");
    forgotPasswordButton_->addTarget(self, &MyLoginViewController::forgotPasswordButtonPressed,
                                     platform::ui::ControlEvent::TouchUpInside);
    notHaveAccountButton_ = std::make_shared<platform::ui::Button>(localizedString("strlocLoginNotHaveAccountButton"));
    notHaveAccountButton_->setIdentifier("notHaveAccountButton");
    notHaveAccountButton_->addTarget(self, &MyLoginViewController::notHaveAccount,
                                     platform::ui::ControlEvent::TouchUpInside);
    // The casts give the braced list a single element type, since fields and buttons are different
    // classes.
    for (const std::shared_ptr<platform::ui::View>& part :
         {std::static_pointer_cast<platform::ui::View>(usernameField_),
          std::static_pointer_cast<platform::ui::View>(passwordField_),
          std::static_pointer_cast<platform::ui::View>(loginButton_),
          std::static_pointer_cast<platform::ui::View>(forgotPasswordButton_),
          std::static_pointer_cast<platform::ui::View>(notHaveAccountButton_)}) {
        view()->addSubview(part);
    }
}

void MyLoginViewController::viewDidLayoutSubviews() {
    const double width = view()->bounds().width() - 2 * kMargin;
    // Rows advance by 44 + 16 = 60, so the five parts start at 160, 220, 280, 340 and 400. A part
    // added in viewDidLoad needs a place in this list too, or it gets no frame here.
    double y = kTop;
    for (const auto& part : {std::static_pointer_cast<platform::ui::View>(usernameField_),
                             std::static_pointer_cast<platform::ui::View>(passwordField_),
                             std::static_pointer_cast<platform::ui::View>(loginButton_),
                             std::static_pointer_cast<platform::ui::View>(forgotPasswordButton_),
                             std::static_pointer_cast<platform::ui::View>(notHaveAccountButton_)}) {
        part->setFrame({kMargin, y, width, kRowHeight});
        y += kRowHeight + kGap;
    }
}

void MyLoginViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    auto record = MyTandivo::loginManager().loginUser();
    // A missing record and an empty last user id are treated alike: the e-mail field is cleared.
    const std::string lastUser = record ? record->getLastUserIdLoggeidIn() : std::string();
    usernameField_->setText(record && !lastUser.empty() ? record->getEmail(lastUser) : std::string());
    // No password is kept on the Device: the field always starts empty.
    passwordField_->setText("");
    // Coming back from the loading screen: the log-in is complete, nothing starts again.
    if (closeWhenAuthenticationFinished()) return;
    // Auto-login needs a record, a last member and that member's setting switched on. Otherwise
    // just the version is checked and the member signs in by hand.
    if (record && !lastUser.empty() && record->getAutoLogin(lastUser) == MyTD_USER_AUTO_LOGIN_ON) {
        tryAutoLogin();
    } else {
        simpleCheckVersion();
    }
}

void MyLoginViewController::tryAutoLogin() {
    platform::assertMainQueue("MyLoginViewController::tryAutoLogin");
    // Shown before the version check, because the answer comes through a callback. This method
    // hides it when there is no saved session; on success it is left up for the steps after
    // loginSuccess.
    overlay_.showHUD(*view(), "");
    checkVersionThen([weak = weakSelf()] {
        auto self = weak.lock();
        if (!self) return;
        // The authentication service's saved session stands in for the password the Device never keeps;
        // without it the member simply types the password.
        if (!MyTandivo::loginManager().autoLogin()) {
            self->overlay_.hideHUD();
            return;
        }
        self->loginSuccess();
    });
}

void MyLoginViewController::loginButtonPressed() {
    platform::assertMainQueue("MyLoginViewController::loginButtonPressed");
    const std::string email = usernameField_->text();
    if (!isEmailValid(email)) return alertError("strlocLoginEmailInvalid");
    const std::string password = passwordField_->text();
    // Measured with characters() because password.size() would count bytes. Both limits are
    // inclusive: 2 and 15 pass, 1 and 16 are refused, and the message is filled from the same two
    // constants.
    const size_t length = characters(password);
    if (length < kPasswordMin || length > kPasswordMax) {
        return alertErrorText(
            platform::format(localizedString("strlocLoginPasswordInvalid"), {kPasswordMin, kPasswordMax}));
    }
    hideKeyboard();
    overlay_.showHUD(*view(), "");
    // E-mail and password are captured as copies: the locals are gone once this method returns,
    // and the sign-in uses the values that were checked even if the fields change meanwhile.
    checkVersionThen([weak = weakSelf(), email, password] {
        if (auto self = weak.lock()) self->loginStep2(email, password);
    });
    hideKeyboard();
}

void MyLoginViewController::loginStep2(const std::string& email, const std::string& password) {
    MyTandivo::loginManager().login(email, password, [weak = weakSelf()](const std::optional<platform::Error>& error) {
        auto self = weak.lock();
        if (!self) return;
        // A failed sign-in ends here with its own message, so the start after log-in runs only
        // when the service reports no error.
        if (error) return self->alertError(signInMessage(*error));
        self->loginSuccess();
    });
}

// Both routes join here, so a step that must follow a sign-in of either kind belongs in this
// method.
void MyLoginViewController::loginSuccess() {
    startAfterLogin([weak = weakSelf()] {
        if (auto self = weak.lock()) self->firstOpeningDecision();
    });
}

void MyLoginViewController::createForgotPasswordAlert() {
    // The dialog is presented by the navigation controller; outside a navigation stack nothing is
    // shown.
    auto navigation = navigationController();
    if (!navigation) return;
    auto dialog = ViewController::create<platform::ui::AlertController>(
        localizedString("strlocLoginForgotPasswordAlertTitle"), localizedString("strlocLoginForgotPasswordAlertMessage"),
        platform::ui::AlertController::Style::Alert);
    dialog->addTextField([](platform::ui::TextField& field) {
        field.setPlaceholder("email");
        field.setTextColor(platform::ui::Color::black());
        field.setClearButtonWhileEditing(true);
        field.setBorderStyle(platform::ui::TextField::BorderStyle::RoundedRect);
    });
    dialog->addAction({localizedString("strlocAlertButtonCancel"), platform::ui::AlertAction::Style::Cancel, {}});
    // The dialog owns its actions, so a strong pointer to it inside one of them would form a cycle
    // and the dialog would not be freed.
    std::weak_ptr<platform::ui::AlertController> weakDialog = dialog;
    dialog->addAction({localizedString("strlocLoginForgotPasswordAlertButtonRecover"),
                       platform::ui::AlertAction::Style::Default, [weak = weakSelf(), weakDialog] {
                           auto self = weak.lock();
                           auto shown = weakDialog.lock();
                           // The text is read when the button is pressed, so the screen, the
                           // dialog and its text field must all still exist.
                           if (!self || !shown || shown->textFields().empty()) return;
                           self->recoverPasswordButtonPressed(shown->textFields().front()->text());
                       }});
    dialog->view()->setTintColor(platform::ui::Color::systemBlue());
    navigation->present(dialog, true);
}

void MyLoginViewController::recoverPasswordButtonPressed(const std::string& text) {
    if (!isEmailValid(text)) return alertError("strlocLoginEmailInvalid");
    MyTandivo::loginManager().forgotPassword(text, [weak = weakSelf()](const std::optional<platform::Error>& error) {
        // The screen is not used below; the lock merely tests that it still exists, so that no
        // alert appears for a screen already closed.
        if (!weak.lock()) return;
        if (error) {
            showConnectionAlert();
        } else {
            ViewAdditions::alertWithTitle(localizedString("strlocAlertSuccessTitle"),
                                          localizedString("strlocLoginForgotPasswordAlertSuccessMessage"));
        }
    });
}

void MyLoginViewController::notHaveAccount() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto registration = ViewController::create<MyRegistrationViewController>();
    // viewWillAppear rewrites both fields, so the values put in here last until this screen's next
    // appearance.
    registration->setRegistrationSuccess([weak = weakSelf()](const std::string& email, const std::string& password) {
        auto self = weak.lock();
        if (!self) return;
        self->usernameField_->setText(email);
        self->passwordField_->setText(password);
    });
    navigation->push(registration, true);
}

void MyLoginViewController::hideKeyboard() {
    // Both fields are made in viewDidLoad, so this must not be called before the view has loaded.
    usernameField_->endEditing();
    passwordField_->endEditing();
}

bool MyLoginViewController::shouldReturn(platform::ui::TextField& field) {
    // Fields are told apart by address. Return in the e-mail field moves on to the password; in
    // the password field it closes the keyboard without starting the log-in.
    if (&field == usernameField_.get()) {
        passwordField_->becomeFirstResponder();
    } else {
        passwordField_->endEditing();
    }
    return false;
}

}  // namespace tandivo
