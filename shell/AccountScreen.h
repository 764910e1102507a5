#pragma once
// What the log-in and registration screens share: the progress overlay, the version gate before an
// attempt, the start after log-in and the first-opening decision that either closes the log-in stack or
// covers it with the loading screen until the store is calm. Every answer reaches the screen on its main
// queue and only while it lives. Subclassed by the two screens; main queue only.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace platform::ui {
class Button;
class TextField;
}  // namespace platform::ui

namespace tandivo {

class AccountScreen : public platform::ui::ViewController {
public:
    ScreenProgressOverlay& progressOverlay() { return overlay_; }
    // Set while the loading screen covers this screen; the next appearance closes the log-in stack.
    bool authenticationFinishedFlag() const { return authenticationFinished_; }

    // Characters as the text inputs count them (UTF-16 units).
    static size_t characters(const std::string& text);
    // An e-mail the account screens accept: at least 3 characters with an "@".
    static bool isEmailValid(const std::string& email);

    // The error alert with a string-table message, the overlay hidden first.
    void alertError(const char* messageKey);
    void alertErrorText(const std::string& message);
    // The one-button alert with title and the error's description, the overlay hidden first; of a
    // description holding "Error Code:" only what follows its last ")" is shown. Nothing calls it.
    void alertWithTitle(const std::string& title, const platform::Error& error);

protected:
    void viewDidDisappear(bool animated) override;

    // The forms' parts: a rounded one-line field with its placeholder, and the blue main button with
    // corners of radius 10.
    static std::shared_ptr<platform::ui::TextField> makeField(const char* identifier, const char* placeholderKey);
    static std::shared_ptr<platform::ui::Button> makeMainButton(const char* identifier, const char* titleKey);

    // The version gate before an attempt: the overlay is up; on a passed gate runs next, otherwise hides
    // the overlay and tells why (connection, maintenance, the new-version dialog).
    void checkVersionThen(std::function<void()> next);
    // The gate alone on an appearance: silent unless the build may not be used.
    void simpleCheckVersion();
    // The start after log-in with the overlay up: a failure hides it and says "Connection Error"; success
    // runs started.
    void startAfterLogin(std::function<void()> started);
    // After a finished start: the loading screen over this screen on the logged user's first opening on
    // this Device, else the log-in stack closes.
    void firstOpeningDecision();
    // On an appearance after the loading screen: closes the log-in stack and answers true.
    bool closeWhenAuthenticationFinished();

    ScreenProgressOverlay overlay_;

private:
    std::weak_ptr<AccountScreen> weakScreen();

    bool authenticationFinished_ = false;
};

}  // namespace tandivo
