#pragma once
// The log-in record: who logged in on this Device, who logged in or registered last, the registration
// answers the forms refill and each user's auto-login switch, all kept as texts in the Device's user
// defaults (each write synchronised at once). No password is ever written: a restart signs in again from
// the authentication service's saved session. Owned by the log-in manager; any thread may call it.
#include <string>

namespace tandivo {

inline constexpr const char* MyTD_USER_AUTO_LOGIN_ON = "MyTD_USER_AUTO_LOGIN_ON";
inline constexpr const char* MyTD_USER_AUTO_LOGIN_OFF = "MyTD_USER_AUTO_LOGIN_OFF";

class MyTD_Login_User {
public:
    MyTD_Login_User() = default;
    MyTD_Login_User(const MyTD_Login_User&) = delete;
    MyTD_Login_User& operator=(const MyTD_Login_User&) = delete;

    // "MY_TD_CURRENT_USER_USERID": the user signed in through the log-in manager; "" after log-out.
    void saveCurrentUserId(const std::string& userId);
    std::string getCurrentUserIdLoggedIn() const;
    // "MY_TD_LAST_USER_USERID": the last user who logged in or registered here.
    void saveLastUserIdLoggeidIn(const std::string& userId);
    std::string getLastUserIdLoggeidIn() const;

    // Per-user values ("<userId>_MY_TD_CURRENT_USER_..."); a value never written reads "" (auto-login OFF).
    void saveName(const std::string& value, const std::string& userId);
    void saveSurname(const std::string& value, const std::string& userId);
    void saveEmail(const std::string& value, const std::string& userId);
    void saveCity(const std::string& value, const std::string& userId);
    void saveAffiliation(const std::string& value, const std::string& userId);
    void saveSpecialization(const std::string& value, const std::string& userId);
    void saveToken(const std::string& value, const std::string& userId);
    void saveAutoLogin(const std::string& value, const std::string& userId);
    std::string getName(const std::string& userId) const;
    std::string getSurname(const std::string& userId) const;
    std::string getEmail(const std::string& userId) const;
    std::string getCity(const std::string& userId) const;
    std::string getAffiliation(const std::string& userId) const;
    std::string getSpecialization(const std::string& userId) const;
    std::string getToken(const std::string& userId) const;
    std::string getAutoLogin(const std::string& userId) const;

    // After a log-in: last and current user id, e-mail, auto-login ON, in that order.
    void saveLoginUser(const std::string& userId, const std::string& email);
    // After a registration: last user id and the registration answers; not the current user id nor the
    // auto-login switch.
    void saveRegistrationUser(const std::string& userId, const std::string& name, const std::string& surname,
                              const std::string& email, const std::string& city, const std::string& affiliation,
                              const std::string& specialization);
    // Auto-login OFF for the current user id (even ""), then the current user id "".
    void saveLogout();
};

}  // namespace tandivo
