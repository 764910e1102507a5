/*
 * Carries an account screen from a form's attempt to the closed log-in stack. An attempt passes
 * the version gate, then the profile start, then the decision whether to show the loading screen
 * or dismiss at once. The overlay stays up across the successful steps and is hidden by whichever
 * step fails or finishes. Callbacks hold the screen weakly, so an answer arriving after it is gone
 * does nothing. One flag remembers that the loading screen was presented, so that the next
 * appearance can close the stack.
 */
#include "shell/AccountScreen.h"

#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTandivo.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/utf16.h"
#include "shell/MyLoadingViewController.h"
#include "shell/VersionGate.h"
#include "shell/ViewAdditions.h"

namespace tandivo {

std::weak_ptr<AccountScreen> AccountScreen::weakScreen() {
    return std::static_pointer_cast<AccountScreen>(shared_from_this());
}

size_t AccountScreen::characters(const std::string& text) { return platform::ui::utf16::fromUtf8(text).size(); }

bool AccountScreen::isEmailValid(const std::string& email) {
    // Nothing else about the form is checked: "a@b" passes with exactly 3 units and "a@" fails. An
    // emoji counts as two units, so one followed by "@" also reaches 3.
    return characters(email) >= 3 && email.find('@') != std::string::npos;
}

std::shared_ptr<platform::ui::TextField> AccountScreen::makeField(const char* identifier, const char* placeholderKey) {
    auto field = std::make_shared<platform::ui::TextField>();
    field->setIdentifier(identifier);
    field->setPlaceholder(platform::localizedString(placeholderKey));
    field->setBorderStyle(platform::ui::TextField::BorderStyle::RoundedRect);
    return field;
}

std::shared_ptr<platform::ui::Button> AccountScreen::makeMainButton(const char* identifier, const char* titleKey) {
    constexpr double kCornerRadius = 10;
    auto button = std::make_shared<platform::ui::Button>(platform::localizedString(titleKey));
    button->setIdentifier(identifier);
    button->setCornerRadius(kCornerRadius);
    button->setBackgroundColor(platform::ui::Color::systemBlue());
    button->setTitleColor(platform::ui::Color::white());
    return button;
}

void AccountScreen::viewDidDisappear(bool) { overlay_.hideHUDWithDuration(0); }

void AccountScreen::alertError(const char* messageKey) { alertErrorText(platform::localizedString(messageKey)); }

void AccountScreen::alertErrorText(const std::string& message) {
    overlay_.hideHUD();
    ViewAdditions::alertWithTitle(platform::localizedString("strlocAlertErrorTitle"), message);
}

void AccountScreen::alertWithTitle(const std::string& title, const platform::Error& error) {
    overlay_.hideHUD();
    std::string message = error.description;
    // With no ")" in the text, rfind gives npos, and adding 1 wraps to 0, so the whole message is
    // kept. Otherwise "Error Code: 7 (net) Retry" becomes " Retry", leading space included.
    if (message.find("Error Code:") != std::string::npos) message = message.substr(message.rfind(')') + 1);
    ViewAdditions::alertWithTitle(title, message);
}

void AccountScreen::checkVersionThen(std::function<void()> next) {
    VersionGate::check([weak = weakScreen(), next = std::move(next)](VersionGate::Outcome outcome) {
        auto self = weak.lock();
        if (!self) return;
        switch (outcome) {
            // The overlay is left showing, because the attempt that next starts is still in
            // progress.
            case VersionGate::Outcome::Allowed: return next();
            case VersionGate::Outcome::Failed: return self->alertError("strlocErrorConnection");
            case VersionGate::Outcome::Maintenance: return self->alertError("strloc_error_app_maintenance");
            case VersionGate::Outcome::TooOld:
                // The other refusals hide the overlay inside alertError; this one shows no alert
                // and has to do it itself.
                self->overlay_.hideHUD();
                if (auto navigation = self->navigationController()) VersionGate::createDownloadNewVersion(*navigation);
                return;
        }
    });
}

void AccountScreen::simpleCheckVersion() {
    // A failed check is passed over here, so merely opening the screen without a connection raises
    // no alert. No overlay is touched either, as none was put up for this check.
    VersionGate::check([weak = weakScreen()](VersionGate::Outcome outcome) {
        auto self = weak.lock();
        if (!self) return;
        if (outcome == VersionGate::Outcome::Maintenance) {
            ViewAdditions::alertWithTitle(platform::localizedString("strlocAlertErrorTitle"),
                                          platform::localizedString("strloc_error_app_maintenance"));
        } else if (outcome == VersionGate::Outcome::TooOld) {
            if (auto navigation = self->navigationController()) VersionGate::createDownloadNewVersion(*navigation);
        }
    });
}

void AccountScreen::startAfterLogin(std::function<void()> started) {
    overlay_.showHUD(*view(), "");
    // Taken now, on the main queue, so that the background answer need not look up the current
    // Device. If that Device is gone by then, neither the failure alert nor started runs.
    std::weak_ptr<platform::Device> device = platform::Device::current().shared_from_this();
    MyTandivo::dataManager().initializeProfileJustLoggedIn(
        [weak = weakScreen(), started = std::move(started), device](const std::optional<platform::Error>& error) {
            const bool failed = error.has_value();
            auto phone = device.lock();
            if (!phone) return;
            // The start answers on a background queue; the screen lives on the main one.
            phone->mainQueue().async([weak, started, failed] {
                auto self = weak.lock();
                if (!self) return;
                if (failed) {
                    self->overlay_.hideHUD();
                    ViewAdditions::alertWithTitle("Errore", "Connection Error");
                    return;
                }
                // Reached with the overlay still up; firstOpeningDecision takes it down.
                started();
            });
        });
}

void AccountScreen::firstOpeningDecision() {
    overlay_.hideHUD();
    if (!MyTandivo::isFirstOpeningDone()) {
        // Without a navigation controller there is nothing to present from, so even a first
        // opening falls through to the plain dismissal.
        if (auto navigation = navigationController()) {
            // Set before presenting, so that the flag is already true whenever this screen next
            // appears.
            authenticationFinished_ = true;
            auto loading = ViewController::create<MyLoadingViewController>();
            loading->setModalPresentationStyle(platform::ui::ModalPresentationStyle::FullScreen);
            navigation->present(loading, true);
            // The loading screen is presented before the update is started, so it is in place for
            // the work it covers.
            MyTandivo::dbManager().startUpdateAfterLogin();
            return;
        }
    }
    authenticationFinished_ = false;
    dismiss(true);
}

bool AccountScreen::closeWhenAuthenticationFinished() {
    // False on an ordinary appearance, which tells the caller to carry on as usual. When true, the
    // flag is cleared after dismissing, so one finished log-in closes the stack once.
    if (!authenticationFinished_) return false;
    overlay_.hideHUD();
    dismiss(true);
    authenticationFinished_ = false;
    return true;
}

}  // namespace tandivo
