/*
 * Carries a member through sign-in, registration, relaunch and sign-out by joining two sources:
 * the authentication service, which knows who is signed in, and the log-in record, which remembers
 * it across launches. A password log-in and a relaunch meet in didLogin, which writes the record
 * and then tells observers; registration writes its answers to the record but stops short of that.
 * Signing out takes down what depends on the user's identity before the identity itself goes.
 * initialize must run first, since without the record no log-in is saved and autoLogin refuses.
 */
#include "users/MyTD_Login_Manager.h"

#include "conversations/MyTD_Conversations_Manager.h"
#include "conversations/MyTD_Invitations_Manager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/cloud/auth/client.h"
#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"
#include "users/MyTD_Login_NetworkManager.h"
#include "users/MyTD_User_Public_Details.h"

namespace tandivo {
namespace {

std::optional<platform::cloud::AuthUser> signedInUser() {
    return platform::Device::current().shared<platform::cloud::AuthClient>().currentUser();
}

// Null before configure, and callers treat that differently: log-in, registration and password
// reset complete with a generic error of code 0, while log-out skips the sign-out and carries on
// with its remaining steps.
std::shared_ptr<MyTD_Login_NetworkManager> cloud() {
    auto manager = MyTandivo::networkManager().loginNetworkManager();
    if (!manager) platform::systemLog("MyTD_Login_Manager: no log-in cloud manager before configure");
    return manager;
}

// Both sides go through the same normalisation, so a typed e-mail can match the one the service
// reports even when the two are not written identically. Without it, logging in again as the same
// user could trigger a log-out first.
bool sameAccount(const std::string& a, const std::string& b) {
    return MyTD_Utils::trimLowerString(a) == MyTD_Utils::trimLowerString(b);
}

}  // namespace

void MyTD_Login_Manager::initialize() {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:initialize");
    loginUser_ = std::make_shared<MyTD_Login_User>();
}

bool MyTD_Login_Manager::isUserLogged() const {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:isUserLogged");
    // The record has to name a current user as well. After a first registration the service may
    // have the new account signed in while the record's current id is still "", and the answer is
    // then false.
    if (!loginUser_ || loginUser_->getCurrentUserIdLoggedIn().empty()) return false;
    const auto userId = getUserLoggedId();
    return userId && !userId->empty();
}

// An account with an empty uid counts as nobody, so callers get either a non-empty id or none.
std::optional<std::string> MyTD_Login_Manager::getUserLoggedId() const {
    if (auto user = signedInUser(); user && !user->uid.empty()) return user->uid;
    return std::nullopt;
}

std::string MyTD_Login_Manager::getUserLoggedEmail() const {
    if (auto user = signedInUser()) return user->email;
    return "";
}

void MyTD_Login_Manager::login(const std::string& email, const std::string& password, ErrorCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:login");
    auto manager = cloud();
    if (!manager) {
        if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    // The log-out's steps find the previous user by the signed-in id, so they run before the new sign-in.
    if (auto previous = signedInUser(); previous && !sameAccount(previous->email, email)) logout(nullptr);
    // Another account's log-out has finished by now and is not undone if this sign-in fails: the
    // record then names no current user. The callback holds this, so the log-in manager must
    // outlive the request.
    manager->login(email, password,
                   [this, email, completion = std::move(completion)](const std::optional<std::string>& userId,
                                                                     const std::optional<platform::Error>& error) {
                       // An answer with neither an error nor an id is a failure too, and gets the
                       // generic error.
                       if (error || !userId) {
                           if (completion) completion(error.value_or(MyTD_Utils::createGenericErrorWithCode(0)));
                           return;
                       }
                       didLogin(*userId, email);
                       if (completion) completion(std::nullopt);
                   });
}

void MyTD_Login_Manager::registerNewUser(const std::string& name, const std::string& surname,
                                         const std::string& email, const std::string& password,
                                         const std::string& city, const std::string& affiliation,
                                         const std::string& specialization, UserIdCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:registerNewUser");
    auto manager = cloud();
    if (!manager) {
        if (completion) completion(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
        return;
    }
    manager->registerNewUser(
        name, surname, email, password,
        [this, name, surname, email, city, affiliation, specialization, completion = std::move(completion)](
            const std::optional<std::string>& userId, const std::optional<platform::Error>& error) {
            // Without a log-in record the answers are dropped, yet the caller still hears success,
            // because the service has created the account.
            if (!error && userId && loginUser_) {
                loginUser_->saveRegistrationUser(*userId, name, surname, email, city, affiliation, specialization);
            }
            // An id that arrives together with an error is withheld, so the caller never gets
            // both.
            if (completion) completion(error ? std::nullopt : userId, error);
        });
}

void MyTD_Login_Manager::forgotPassword(const std::string& email, ErrorCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:forgotPassword");
    // The completion is moved only when there is a manager, so it is still intact for the fallback
    // below.
    if (auto manager = cloud()) return manager->forgotPassword(email, std::move(completion));
    if (completion) completion(MyTD_Utils::createGenericErrorWithCode(0));
}

bool MyTD_Login_Manager::autoLogin() {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:autoLogin");
    if (!loginUser_) return false;
    const std::string lastUserId = loginUser_->getLastUserIdLoggeidIn();
    // Only the last user's switch counts. If u1 logged in and u2 then registered, the last id is
    // u2, whose switch has no value and reads OFF, so the answer is false although u1's is still
    // ON.
    if (lastUserId.empty() || loginUser_->getAutoLogin(lastUserId) != MyTD_USER_AUTO_LOGIN_ON) return false;
    const auto user = signedInUser();
    // The saved session can be gone or belong to another account; going on would write a record
    // for a user the service does not have signed in.
    if (!user || user->uid != lastUserId) return false;
    didLogin(user->uid, loginUser_->getEmail(lastUserId));
    return true;
}

// The record is written before the event goes out, so an observer that asks the record for the
// current user already finds this one.
void MyTD_Login_Manager::didLogin(const std::string& userId, const std::string& email) {
    if (loginUser_) loginUser_->saveLoginUser(userId, email);
    platform::NotificationCenter::current().post(MyTD_EVENT_LOGGED_IN, {{MyTD_EVENT_USERINFO_USER_ID, userId}});
}

void MyTD_Login_Manager::logout(ErrorCompletion completion) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_Manager:logout");
    auto& data = MyTandivo::dataManager();
    if (auto invitations = data.invitationsManager()) invitations->logout();
    if (auto conversations = data.conversationsManager()) conversations->logout();
    // The listeners end before the sign-out: the database then forgets everything the member read the moment
    // she is no longer signed in, and nothing of hers is kept on disk to answer the next one.
    MyTandivo::networkManager().removeAllHandlers();
    if (auto manager = cloud()) manager->logout();
    // The record supplies the user id itself, so this step does not need the service to have
    // anyone signed in any more.
    if (loginUser_) loginUser_->saveLogout();
    MyTandivo::pushManager().logout();
    if (completion) completion(std::nullopt);
    platform::NotificationCenter::current().post(MyTD_EVENT_LOGGED_OUT);
}

}  // namespace tandivo
