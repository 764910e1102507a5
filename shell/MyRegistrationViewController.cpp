/*
 * Builds the registration form, checks what was typed and creates the account. viewDidLoad makes
 * the inputs, and refill fills them from the record of the last member logged in on the device.
 * registerButtonPressed gathers the inputs into a Form and validates it; then the version check,
 * registrationStep2 and loginSuccess follow one another through callbacks, each step starting only
 * when the one before has answered. The specialization lives in specializationId_, while its field
 * shows just the name. rows_ pairs labels with inputs and drives both the layout and the hiding of
 * the keyboard.
 */
#include "shell/MyRegistrationViewController.h"

#include "core/MyTD_SpecializationManager.h"
#include "core/MyTandivo.h"
#include "core/MyUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "shell/MyPickerStringMultiValueKeyViewController.h"
#include "shell/MyPrivacyPolicyViewController.h"
#include "shell/ScreenHeader.h"
#include "shell/ViewAdditions.h"
#include "users/MyTD_Login_Manager.h"

namespace tandivo {
namespace {

using platform::localizedString;

constexpr double kMargin = 16;
constexpr double kLabelHeight = 20;
constexpr double kFieldHeight = 36;
constexpr double kTextViewHeight = 72;
constexpr double kGap = 10;
// The form's title sits where a navigation bar would.
constexpr double kTop = platform::ui::kStatusBarHeight + platform::ui::kNavigationBarHeight + 8;
// As the form's text fields round theirs.
constexpr double kFieldCornerRadius = 5;

// The registration errors of the authentication service that have words of their own.
const char* registrationMessage(const platform::Error& error) {
    // Returns a key of the string table and not a text. Codes with a common cause share a message,
    // so 17034 gives the same key as 17008, and a code not listed falls back to the general
    // connection message.
    switch (error.code) {
        case 17007: return "strlocRegistrationError_EmailAlreadyInUse";
        case 17026:
        case 17009: return "strlocRegistrationError_WeakPassword";
        case 17008:
        case 17034: return "strlocRegistrationError_EmailNotValid";
        default: return "strlocErrorConnection";
    }
}

}  // namespace

MyRegistrationViewController::MyRegistrationViewController() {
    // Set here so that viewDidLoad can already read title() for the label at the top.
    setTitle(localizedString("strlocRegistrationRegisterTitle"));
}

std::weak_ptr<MyRegistrationViewController> MyRegistrationViewController::weakSelf() {
    return std::static_pointer_cast<MyRegistrationViewController>(shared_from_this());
}

std::shared_ptr<platform::ui::Label> MyRegistrationViewController::makeLabel(const char* identifier, const char* key) {
    auto label = std::make_shared<platform::ui::Label>(localizedString(key));
    label->setIdentifier(identifier);
    label->setTextColor(platform::ui::Color::darkGray());
    return label;
}

std::shared_ptr<platform::ui::TextField> MyRegistrationViewController::makeDelegatedField(const char* identifier,
                                                                                          const char* placeholderKey) {
    auto field = makeField(identifier, placeholderKey);
    // Being the delegate is what brings shouldBeginEditing and shouldReturn to this screen.
    // Without it the specialization field would accept typing, and the return key would no longer
    // lead to the next field.
    field->setDelegate(weakSelf());
    return field;
}

void MyRegistrationViewController::viewDidLoad() {
    const auto self = std::static_pointer_cast<MyRegistrationViewController>(shared_from_this());
    scrollView_ = std::make_shared<platform::ui::ScrollView>();
    scrollView_->setIdentifier("scrollView");
    auto recogniser = std::make_shared<platform::ui::TapGestureRecognizer>([weak = weakSelf()] {
        if (auto screen = weak.lock()) screen->hideKeyboard();
    });
    // Touches still reach the views inside the scroll view, so a tap on a button hides the
    // keyboard and also presses the button.
    recogniser->setCancelsTouchesInView(false);
    scrollView_->addGestureRecognizer(recogniser);
    view()->addSubview(scrollView_);
    titleLabel_ = std::make_shared<platform::ui::Label>(title());
    titleLabel_->setIdentifier("pageTitle");
    titleLabel_->setFont(platform::ui::Font::boldSystem(17));
    titleLabel_->setAlignment(platform::ui::TextAlignment::Center);
    scrollView_->addSubview(titleLabel_);

    nameTextField_ = makeDelegatedField("nameTextField", "strlocRegistrationNamePlaceHolder");
    surnamelTextField_ = makeDelegatedField("surnamelTextField", "strlocRegistrationSurnamePlaceHolder");
    emailTextField_ = makeDelegatedField("emailTextField", "strlocRegistrationEmailPlaceHolder");
    pwdTextField_ = makeDelegatedField("pwdTextField", "strlocRegistrationPwdPlaceHolder");
    pwdTextField_->setSecureTextEntry(true);
    cityTextField_ = makeDelegatedField("cityTextField", "strlocRegistrationCityPlaceHolder");
    // A text view and not a text field, so shouldReturn never sees it and the chain of the return
    // key leaves it out.
    affiliationTextView_ = std::make_shared<platform::ui::TextView>();
    affiliationTextView_->setIdentifier("affiliationTextView");
    affiliationTextView_->setBorderWidth(1);
    affiliationTextView_->setBorderColor(platform::ui::Color::lightGray());
    affiliationTextView_->setCornerRadius(kFieldCornerRadius);
    specializationTextField_ = makeDelegatedField("specializationTextField", "strlocRegistrationSpecializationPlaceHolder");
    // The order here is the order on screen, as viewDidLayoutSubviews stacks the pairs from top to
    // bottom. An input left out would be neither added to the scroll view, nor placed, nor reached
    // by hideKeyboard. shouldReturn keeps an order of its own, which has to be changed along with
    // this one.
    rows_ = {
        {makeLabel("nameLabel", "strlocRegistrationNameLabel"), nameTextField_},
        {makeLabel("surnameLabel", "strlocRegistrationSurnameLabel"), surnamelTextField_},
        {makeLabel("emailLabel", "strlocRegistrationEmailLabel"), emailTextField_},
        {makeLabel("pwdLabel", "strlocRegistrationPwdLabel"), pwdTextField_},
        {makeLabel("cityLabel", "strlocRegistrationCityLabel"), cityTextField_},
        {makeLabel("affiliationLabel", "strlocRegistrationAffiliationLabel"), affiliationTextView_},
        {makeLabel("specializationLabel", "strlocRegistrationSpecializationLabel"), specializationTextField_},
    };
    for (const auto& [label, input] : rows_) {
        scrollView_->addSubview(label);
        scrollView_->addSubview(input);
    }
    registrationButton_ = makeMainButton("registrationButton", "strlocRegistrationButton");
    registrationButton_->addTarget(self, &MyRegistrationViewController::registerButtonPressed,
                                   platform::ui::ControlEvent::TouchUpInside);
    alreadyHaveAccountButton_ =
        std::make_shared<platform::ui::Button>(localizedString("strlocRegistrationAlreadyHaveAccountButton"));
    alreadyHaveAccountButton_->setIdentifier("alreadyHaveAccountButton");
    alreadyHaveAccountButton_->addTarget(self, &MyRegistrationViewController::alreadyHaveAccount,
                                         platform::ui::ControlEvent::TouchUpInside);
    privacyButton_ = std::make_shared<platform::ui::Button>(localizedString("strlocPrivacyTitle"));
    privacyButton_->setIdentifier("privacyButton");
    privacyButton_->addTarget(self, &MyRegistrationViewController::onClick_PrivacyPolicy,
                              platform::ui::ControlEvent::TouchUpInside);
    for (const auto& button : {registrationButton_, alreadyHaveAccountButton_, privacyButton_}) {
        scrollView_->addSubview(button);
    }
    // Last, because it writes into the inputs made above.
    refill();
}

// Fills the form from what the login record holds for the last member. With no record, or no last
// identifier in it, the text inputs are emptied and the specialization falls back to the first one
// in the list.
void MyRegistrationViewController::refill() {
    auto record = MyTandivo::loginManager().loginUser();
    const std::string lastUser = record ? record->getLastUserIdLoggeidIn() : std::string();
    const bool known = record && !lastUser.empty();
    nameTextField_->setText(known ? record->getName(lastUser) : "");
    surnamelTextField_->setText(known ? record->getSurname(lastUser) : "");
    emailTextField_->setText(known ? record->getEmail(lastUser) : "");
    // No password is kept on the Device: the field always starts empty.
    cityTextField_->setText(known ? record->getCity(lastUser) : "");
    affiliationTextView_->setText(known ? record->getAffiliation(lastUser) : "");
    specializationId_ = known ? record->getSpecialization(lastUser) : "";
    // Preselects the first specialization so that the field does not start blank. If the list is
    // empty too, the identifier stays empty and showSpecialization shows no text.
    if (MyUtils::isStringEmptyOrNull(specializationId_)) {
        const auto ids = MyTandivo::specializationManager().getAllSpecializationIds();
        specializationId_ = ids.empty() ? std::string() : ids.front();
    }
    showSpecialization();
}

// Writes the name that belongs to specializationId_. Both places that change the identifier,
// refill and the picker's callback, call this right after; a new one must do the same, or the form
// would show one specialization and register another.
void MyRegistrationViewController::showSpecialization() {
    specializationTextField_->setText(
        specializationId_.empty() ? std::string()
                                  : MyTandivo::specializationManager().getSpecializationNameWithId(specializationId_));
}

void MyRegistrationViewController::viewDidLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    scrollView_->setFrame(bounds);
    const double width = bounds.width() - 2 * kMargin;
    titleLabel_->setFrame({kMargin, platform::ui::kStatusBarHeight, width, platform::ui::kNavigationBarHeight});
    // y is the top of the next free line. A normal row takes 20 + 36 + 10 = 66 points and the
    // affiliation row 20 + 72 + 10 = 102. The affiliation, sixth in rows_, starts at kTop + 330,
    // the specialization at kTop + 432 and the first button at kTop + 498.
    double y = kTop;
    for (const auto& [label, input] : rows_) {
        label->setFrame({kMargin, y, width, kLabelHeight});
        y += kLabelHeight;
        const double height = input == affiliationTextView_ ? kTextViewHeight : kFieldHeight;
        input->setFrame({kMargin, y, width, height});
        y += height + kGap;
    }
    for (const auto& button : {registrationButton_, alreadyHaveAccountButton_, privacyButton_}) {
        button->setFrame({kMargin, y, width, kFieldHeight});
        y += kFieldHeight + kGap;
    }
    // After three buttons of 46 points each, y is kTop + 636, last gap included. Taking the height
    // from y lets the form scroll to its end on a low screen, and it follows when rows are added.
    scrollView_->setContentSize({bounds.width(), y});
}

void MyRegistrationViewController::viewWillAppear(bool) {
    ScreenHeader::hideNavigationBar(*this);
    closeWhenAuthenticationFinished();
}

// Returns the text for the first check that fails, or an empty string when the form is good, which
// is what registerButtonPressed tests for. The checks run in the order of the rows, so with
// several mistakes the topmost one is reported first.
std::string MyRegistrationViewController::validationError(const Form& form) const {
    if (characters(form.name) < kMinimum) return localizedString("strlocRegistrationNameError");
    if (characters(form.surname) < kMinimum) return localizedString("strlocRegistrationSurnameError");
    if (!isEmailValid(form.email)) return localizedString("strlocRegistrationEmailError");
    const size_t password = characters(form.password);
    // Both limits are themselves allowed lengths. The message gets its numbers from the same
    // constants, so changing a limit changes the text too.
    if (password < kPasswordMin || password > kPasswordMax) {
        return platform::format(localizedString("strlocLoginPasswordInvalid"), {kPasswordMin, kPasswordMax});
    }
    if (characters(form.city) < kMinimum) return localizedString("strlocRegistrationCityError");
    if (characters(form.affiliation) < kMinimum) return localizedString("strlocRegistrationAffiliationError");
    if (characters(form.specialization) < kMinimum) return localizedString("strlocRegistrationSpecializationError");
    return "";
}

void MyRegistrationViewController::registerButtonPressed() {
    platform::assertMainQueue("MyRegistrationViewController::registerButtonPressed");
    // The members of Form are filled by position, so this list must keep their order. As they are
    // strings, two swapped entries would still compile.
    const Form typed{nameTextField_->text(), surnamelTextField_->text(),       emailTextField_->text(),
                     pwdTextField_->text(),  cityTextField_->text(),           affiliationTextView_->text(),
                     specializationTextField_->text()};
    // Leaves before the overlay is shown or anything is sent, and the typed values stay in the
    // form. The problem is already a finished text here, unlike the key that registrationStep2
    // passes to alertError.
    if (const std::string problem = validationError(typed); !problem.empty()) return alertErrorText(problem);
    Form form = typed;
    // The shown name was checked; the account stores the identifier.
    form.specialization = specializationId_;
    hideKeyboard();
    overlay_.showHUD(*view(), "");
    // The closure keeps its own copy of form, since it may run after this method has returned.
    // What gets registered is therefore what was validated, even if an input changes in the
    // meantime.
    checkVersionThen([weak = weakSelf(), form] {
        if (auto self = weak.lock()) self->registrationStep2(form);
    });
    hideKeyboard();
}

void MyRegistrationViewController::registrationStep2(const Form& form) {
    // The arguments go by position, most of them strings, so their order matters as in the Form
    // above. The last one is the identifier put in by registerButtonPressed, not the name shown.
    MyTandivo::loginManager().registerNewUser(
        form.name, form.surname, form.email, form.password, form.city, form.affiliation, form.specialization,
        [weak = weakSelf()](const std::optional<std::string>&, const std::optional<platform::Error>& error) {
            auto self = weak.lock();
            if (!self) return;
            // Ends the chain on a failure: loginSuccess is not reached, and the inputs keep their
            // values for another try.
            if (error) return self->alertError(registrationMessage(*error));
            self->loginSuccess();
        });
}

void MyRegistrationViewController::loginSuccess() {
    // The alert and the decision about the first opening wait for startAfterLogin to call back,
    // and they are skipped if the screen is gone by then.
    startAfterLogin([weak = weakSelf()] {
        auto self = weak.lock();
        if (!self) return;
        ViewAdditions::alertWithTitle("", "Regsitrazione e login effettuati con successo");
        self->firstOpeningDecision();
    });
}

// Called by shouldBeginEditing when the specialization field is tapped. The picker works with
// identifiers, so it gets specializationId_ and not the field's text.
void MyRegistrationViewController::onClick_chooseSpecialization() {
    auto navigation = navigationController();
    if (!navigation) return;
    auto& specializations = MyTandivo::specializationManager();
    auto picker = ViewController::create<MyPickerStringMultiValueKeyViewController>(
        specializationId_.empty() ? std::vector<std::string>{} : std::vector<std::string>{specializationId_},
        specializations.getAllSpecializationIds(), specializations.getAllSpecializationNames(),
        localizedString("strlocRegistrationSpecializationLabel"), true);
    picker->setSavedPressed([weak = weakSelf()](const std::vector<std::string>& selected) {
        auto self = weak.lock();
        // A save with nothing checked changes nothing, so a specialization once set cannot be
        // emptied from the picker.
        if (!self || selected.empty()) return;
        self->specializationId_ = selected.front();
        self->showSpecialization();
    });
    navigation->push(picker, true);
}

void MyRegistrationViewController::alreadyHaveAccount() {
    if (auto navigation = navigationController()) navigation->pop(true);
}

void MyRegistrationViewController::onClick_PrivacyPolicy() {
    if (auto navigation = navigationController()) {
        navigation->push(ViewController::create<MyPrivacyPolicyViewController>(), true);
    }
}

void MyRegistrationViewController::hideKeyboard() {
    // Asks each input to end editing instead of remembering which one has the keyboard; this
    // covers the affiliation's text view as well.
    for (const auto& [label, input] : rows_) input->endEditing();
}

bool MyRegistrationViewController::shouldBeginEditing(platform::ui::TextField& field) {
    // The specialization is chosen from the list, never typed.
    if (&field != specializationTextField_.get()) return true;
    // Opens the picker in place of the keyboard. Returning false keeps the field from taking the
    // focus, so its text comes from showSpecialization and always matches the identifier.
    onClick_chooseSpecialization();
    return false;
}

bool MyRegistrationViewController::shouldReturn(platform::ui::TextField& field) {
    // The return key leads through the form in its order, up to the city.
    const std::shared_ptr<platform::ui::TextField> order[] = {nameTextField_, surnamelTextField_, emailTextField_,
                                                              pwdTextField_, cityTextField_};
    // Stops one short of the end, because each match moves on to order[i + 1]. The name at index 0
    // leads to the surname, and the password at index 3 leads to the city. The city at index 4 is
    // not compared, so it falls through to endEditing, which closes the keyboard.
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        if (&field == order[i].get()) {
            order[i + 1]->becomeFirstResponder();
            return false;
        }
    }
    field.endEditing();
    return false;
}

}  // namespace tandivo
