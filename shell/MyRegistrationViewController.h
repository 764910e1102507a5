#pragma once
// The registration form pushed from the log-in screen: names, e-mail, password, city, affiliation (typed
// in a text view) and specialization (chosen in the picker), refilled from the last registration (never a
// password), validated, then the version gate, the new account, the start after log-in and the close of
// the whole log-in stack. Made with ViewController::create; main queue only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/text_field_delegate.h"
#include "shell/AccountScreen.h"

namespace platform::ui {
class Button;
class Label;
class ScrollView;
class TextField;
class TextView;
}  // namespace platform::ui

namespace tandivo {

class MyRegistrationViewController : public AccountScreen, public platform::ui::TextFieldDelegate {
public:
    static constexpr size_t kMinimum = 3;
    static constexpr size_t kPasswordMin = 6;
    static constexpr size_t kPasswordMax = 15;

    MyRegistrationViewController();

    void registerButtonPressed();
    void onClick_chooseSpecialization();
    void alreadyHaveAccount();
    void onClick_PrivacyPolicy();
    void hideKeyboard();

    const std::string& specializationId() const { return specializationId_; }

    // Given the e-mail and password of a new account: set by the log-in screen to fill its own fields.
    // This screen never calls it.
    using RegistrationSuccess = std::function<void(const std::string& email, const std::string& password)>;
    const RegistrationSuccess& registrationSuccess() const { return registrationSuccess_; }
    void setRegistrationSuccess(RegistrationSuccess block) { registrationSuccess_ = std::move(block); }

    bool shouldBeginEditing(platform::ui::TextField& field) override;
    bool shouldReturn(platform::ui::TextField& field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // What the form holds when the registration button is pressed, as typed.
    struct Form {
        std::string name, surname, email, password, city, affiliation, specialization;
    };

    std::weak_ptr<MyRegistrationViewController> weakSelf();
    void refill();
    void showSpecialization();
    // The first invalid row's message, or "" when every row passes.
    std::string validationError(const Form& form) const;
    void registrationStep2(const Form& form);
    void loginSuccess();
    std::shared_ptr<platform::ui::Label> makeLabel(const char* identifier, const char* key);
    std::shared_ptr<platform::ui::TextField> makeDelegatedField(const char* identifier, const char* placeholderKey);

    std::string specializationId_;
    RegistrationSuccess registrationSuccess_;
    std::shared_ptr<platform::ui::ScrollView> scrollView_;
    // The page's title over the form, as on the other pages.
    std::shared_ptr<platform::ui::Label> titleLabel_;
    std::shared_ptr<platform::ui::TextField> nameTextField_, surnamelTextField_, emailTextField_, pwdTextField_,
        cityTextField_, specializationTextField_;
    std::shared_ptr<platform::ui::TextView> affiliationTextView_;
    std::shared_ptr<platform::ui::Button> registrationButton_, alreadyHaveAccountButton_, privacyButton_;
    // The form's rows top to bottom: each label over its input.
    std::vector<std::pair<std::shared_ptr<platform::ui::Label>, std::shared_ptr<platform::ui::View>>> rows_;
};

}  // namespace tandivo
