/*
 * Passes log-in, registration, password-reset and sign-out requests to the authentication client
 * of the current Device and logs the outcomes that come back. The calls that yield a user share
 * one adapter, answer, which turns the client's result into either a user id or an error. Password
 * reset forwards its optional error unchanged, and sign-out reports nothing. No state is kept
 * here, so saving the log-in record is left to the caller.
 */
#include "users/MyTD_Login_NetworkManager.h"

#include "core/MyTD_Utils.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo {
namespace {

using platform::cloud::AuthClient;
using platform::cloud::AuthUser;

// Looked up on every call rather than kept, so a request goes to whichever Device is current at
// that moment.
AuthClient& auth() { return platform::Device::current().shared<AuthClient>(); }

// The service's answer as (user id, error), with a success or failure line that names no secret.
AuthClient::UserCompletion answer(std::string failureLabel, std::string successLabel,
                                  MyTD_Login_NetworkManager::UserIdCompletion completion) {
    // The callback owns its labels and completion, because it can run after this function and its
    // caller have returned.
    return [failureLabel = std::move(failureLabel), successLabel = std::move(successLabel),
            completion = std::move(completion)](const platform::Result<AuthUser>& result) {
        // A result that claims success but carries no user is handled as a failure, which lets the
        // lines below read the value without another check.
        if (!result.ok() || !result.value) {
            // The service's own error wins; the generic one with code 0 stands in only when the
            // result brought none.
            const platform::Error error =
                result.error.value_or(MyTD_Utils::createGenericErrorWithCode(0));
            platform::systemLog(failureLabel + error.text());
            if (completion) completion(std::nullopt, error);
            return;
        }
        platform::systemLog(successLabel + " email: " + result.value->email +
                            ", emailverified: " + (result.value->emailVerified ? "1" : "0") + ", userid: " +
                            result.value->uid);
        if (completion) completion(result.value->uid, std::nullopt);
    };
}

}  // namespace

void MyTD_Login_NetworkManager::login(const std::string& email, const std::string& password,
                                      UserIdCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_NetworkManager:login");
    auth().signIn(email, password,
                  answer("Auth error for email " + email + ": ", "Auth success.", std::move(completion)));
}

// The name and surname are left unnamed because the service gets only the e-mail and password; the
// log-in manager saves them in its record once the account exists.
void MyTD_Login_NetworkManager::registerNewUser(const std::string& /*name*/, const std::string& /*surname*/,
                                                const std::string& email, const std::string& password,
                                                UserIdCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_NetworkManager:registerNewUser");
    auth().signUp(email, password, answer("Registration error: ", "Registration success.", std::move(completion)));
}

void MyTD_Login_NetworkManager::forgotPassword(const std::string& email, ErrorCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_NetworkManager:forgotPassword");
    auth().sendPasswordReset(email, [completion = std::move(completion)](const platform::OptionalError& error) {
        platform::systemLog(error ? "forgotPassword error: " + error->text() : std::string("forgotPassword success"));
        if (completion) completion(error);
    });
}

// The failure label says only "token", unlike log-in's, which includes the e-mail, so the token
// itself stays out of the log line.
void MyTD_Login_NetworkManager::loginWithToken(const std::string& token, UserIdCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_NetworkManager:loginWithToken");
    auth().signInWithCustomToken(token, answer("Auth error for token: ", "Auth success.", std::move(completion)));
}

// The result is discarded on purpose: log-out has further steps to run whether or not the service
// reports an error.
void MyTD_Login_NetworkManager::logout() {
    MyTD_Utils::logCurrentMethod("MyTD_Login_NetworkManager:logout");
    (void)auth().signOut();
}

}  // namespace tandivo
