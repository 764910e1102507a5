#pragma once
// The log-in screen that covers the root: the last member's e-mail refilled (never a password), log-in
// by itself when that member's auto-login is on, the version gate before every attempt, the sign-in, the
// start after log-in, password recovery and the way to registration. Made with ViewController::create at
// the root of a navigation stack presented modally; main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/text_field_delegate.h"
#include "shell/AccountScreen.h"

namespace platform::ui {
class Button;
class TextField;
}  // namespace platform::ui

namespace tandivo {

class MyLoginViewController : public AccountScreen, public platform::ui::TextFieldDelegate {
public:
    static constexpr size_t kPasswordMin = 2;
    static constexpr size_t kPasswordMax = 15;

    void loginButtonPressed();
    void tryAutoLogin();
    void forgotPasswordButtonPressed() { createForgotPasswordAlert(); }
    void createForgotPasswordAlert();
    void recoverPasswordButtonPressed(const std::string& text);
    void notHaveAccount();
    void hideKeyboard();

    std::shared_ptr<platform::ui::TextField> usernameField() const { return usernameField_; }
    std::shared_ptr<platform::ui::TextField> passwordField() const { return passwordField_; }

    bool shouldReturn(platform::ui::TextField& field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    std::weak_ptr<MyLoginViewController> weakSelf();
    void loginStep2(const std::string& email, const std::string& password);
    void loginSuccess();

    std::shared_ptr<platform::ui::TextField> usernameField_;
    std::shared_ptr<platform::ui::TextField> passwordField_;
    std::shared_ptr<platform::ui::Button> loginButton_;
    std::shared_ptr<platform::ui::Button> forgotPasswordButton_;
    std::shared_ptr<platform::ui::Button> notHaveAccountButton_;
};

}  // namespace tandivo
