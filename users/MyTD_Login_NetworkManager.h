#pragma once
// The log-in cloud manager: thin calls into the authentication service, each turning its answer into a
// user id and an error. It records no listener, so it has no list. Created by the cloud core (MyTandivo
// networkManager loginNetworkManager); any thread may call it. Answers arrive on the Device's main queue.
// Neither passwords nor tokens are ever logged.
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace tandivo {

class MyTD_Login_NetworkManager {
public:
    using UserIdCompletion =
        std::function<void(const std::optional<std::string>& userId, const std::optional<platform::Error>& error)>;
    using ErrorCompletion = std::function<void(const std::optional<platform::Error>& error)>;

    MyTD_Login_NetworkManager() = default;
    MyTD_Login_NetworkManager(const MyTD_Login_NetworkManager&) = delete;
    MyTD_Login_NetworkManager& operator=(const MyTD_Login_NetworkManager&) = delete;

    // (user id, none) once signed in, or (none, the service's error). The completion may be empty.
    void login(const std::string& email, const std::string& password, UserIdCompletion completion);
    // Creates the account (the names stay on the Device) and signs it in: (new user id, none) or (none,
    // the service's error).
    void registerNewUser(const std::string& name, const std::string& surname, const std::string& email,
                         const std::string& password, UserIdCompletion completion);
    // Asks the service to mail a password reset; (none) or (the service's error).
    void forgotPassword(const std::string& email, ErrorCompletion completion);
    // Signs in with a custom token, answered as login.
    void loginWithToken(const std::string& token, UserIdCompletion completion);
    // Signs out at once; the service's error is not looked at.
    void logout();
    // Presence goes through the users cloud manager; nothing to do here.
    void updateUserPresence() {}
};

}  // namespace tandivo
