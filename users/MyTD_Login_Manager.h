#pragma once
// The entry point for signing in, registering and signing out, and the keeper of the log-in record. One
// per Device (MyTandivo loginManager); any thread may call it. Log-in and registration answer on the main
// queue (where the authentication service answers); log-out runs wholly on the caller's thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "users/MyTD_Login_User.h"

namespace tandivo {

// Posted on the main queue after a log-in, before its completion, with {"MyTD_EVENT_USERINFO_USER_ID": uid}.
inline constexpr const char* MyTD_EVENT_LOGGED_IN = "MyTD_EVENT_LOGGED_IN";
// Posted on the thread that called logout, after its completion, with no user information.
inline constexpr const char* MyTD_EVENT_LOGGED_OUT = "MyTD_EVENT_LOGGED_OUT";

class MyTD_Login_Manager {
public:
    using ErrorCompletion = std::function<void(const std::optional<platform::Error>& error)>;
    using UserIdCompletion =
        std::function<void(const std::optional<std::string>& userId, const std::optional<platform::Error>& error)>;

    MyTD_Login_Manager() = default;
    MyTD_Login_Manager(const MyTD_Login_Manager&) = delete;
    MyTD_Login_Manager& operator=(const MyTD_Login_Manager&) = delete;

    // Called once by MyTandivo::configure: makes the log-in record.
    void initialize();
    // The log-in record; none before initialize.
    std::shared_ptr<MyTD_Login_User> loginUser() const { return loginUser_; }

    // True when the log-in record names a current user and the authentication service has one signed in.
    bool isUserLogged() const;
    // The authentication service's signed-in user id, or none.
    std::optional<std::string> getUserLoggedId() const;
    // The signed-in account's e-mail as the service knows it ("" when nobody is signed in). Roles rest on
    // this, never on the e-mail of the editable profile.
    std::string getUserLoggedEmail() const;

    // Signs in; on success saves the log-in record (never the password), posts MyTD_EVENT_LOGGED_IN and
    // then completes with none; on failure saves and posts nothing and completes with the service's error.
    // When another account is signed in, its log-out runs first, so nothing of it survives.
    void login(const std::string& email, const std::string& password, ErrorCompletion completion);
    // Creates the account; on success saves the registration answers (never the password) and completes
    // with (user id, none); no event, no current user id, no auto-login.
    void registerNewUser(const std::string& name, const std::string& surname, const std::string& email,
                         const std::string& password, const std::string& city, const std::string& affiliation,
                         const std::string& specialization, UserIdCompletion completion);
    void forgotPassword(const std::string& email, ErrorCompletion completion);
    // At launch: when the last user's auto-login is ON and the service's saved session is that user's,
    // proceeds exactly as after a successful log-in (record saved, MyTD_EVENT_LOGGED_IN posted) and answers
    // true; otherwise answers false and changes nothing. Call on the main queue.
    bool autoLogin();
    // The log-out sequence, synchronously on the caller's thread: invitations and conversations topics, every
    // recorded listener, the sign-out, the log-in record, the push topic list, then the completion, then
    // MyTD_EVENT_LOGGED_OUT.
    void logout(ErrorCompletion completion);

private:
    // Saves the log-in record and posts the log-in event for a signed-in uid.
    void didLogin(const std::string& userId, const std::string& email);

    std::shared_ptr<MyTD_Login_User> loginUser_;
};

}  // namespace tandivo
