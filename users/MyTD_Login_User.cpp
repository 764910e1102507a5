/*
 * Stores the log-in record as separate texts in user defaults, through one pair of helpers, write
 * and read. Two keys are shared by the whole Device and name the current and the last user; the
 * others are built from a user id and a suffix, so several users' values stay side by side. The
 * save methods for log-in, registration and log-out are fixed sequences of single writes, not one
 * transaction, so their order decides what a restart finds after an interruption.
 */
#include "users/MyTD_Login_User.h"

#include "core/MyTD_Utils.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"

namespace tandivo {
namespace {

// These two are complete keys, while the ones below are suffixes that need a user id in front.
// Changing any of these texts makes values already saved on a Device unreachable.
constexpr const char* kCurrentUserId = "MY_TD_CURRENT_USER_USERID";
constexpr const char* kLastUserId = "MY_TD_LAST_USER_USERID";
constexpr const char* kName = "_MY_TD_CURRENT_USER_NAME";
constexpr const char* kSurname = "_MY_TD_CURRENT_USER_SURNAME";
constexpr const char* kEmail = "_MY_TD_CURRENT_USER_EMAIL";
constexpr const char* kCity = "_MY_TD_CURRENT_USER_CITY";
constexpr const char* kAffiliation = "_MY_TD_CURRENT_USER_AFFILIATION";
constexpr const char* kSpecialization = "_MY_TD_CURRENT_USER_SPECIALIZATION";
constexpr const char* kToken = "_MY_TD_CURRENT_USER_TOKEN";
constexpr const char* kAutoLogin = "_MY_TD_CURRENT_MyTD_USER_AUTO_LOGIN";

// One value per write, on disk before the next write starts.
void write(const std::string& key, const std::string& value) {
    auto& defaults = platform::UserDefaults::current();
    // A failed write is logged and not reported to the caller, so a sequence such as saveLoginUser
    // goes on with its next value. Synchronising is skipped, as this value was not set.
    if (auto error = defaults.setString(key, value)) return platform::systemLog("MyTD_Login_User: " + error->text());
    if (auto error = defaults.synchronize()) platform::systemLog("MyTD_Login_User: " + error->text());
}

// The fallback applies only when the key holds no text; a stored "" comes back as "".
std::string read(const std::string& key, const char* fallback = "") {
    return platform::UserDefaults::current().stringValue(key).value_or(fallback);
}

// For user "u1" and kName this gives "u1_MY_TD_CURRENT_USER_NAME". The suffix brings its own
// leading underscore, and an empty id leaves the bare suffix as the key.
std::string userKey(const std::string& userId, const char* suffix) { return userId + suffix; }

}  // namespace

void MyTD_Login_User::saveCurrentUserId(const std::string& userId) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_User:saveCurrentUserId");
    write(kCurrentUserId, userId);
}
std::string MyTD_Login_User::getCurrentUserIdLoggedIn() const { return read(kCurrentUserId); }

void MyTD_Login_User::saveLastUserIdLoggeidIn(const std::string& userId) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_User:saveLastUserIdLoggeidIn");
    write(kLastUserId, userId);
}
std::string MyTD_Login_User::getLastUserIdLoggeidIn() const { return read(kLastUserId); }

void MyTD_Login_User::saveName(const std::string& value, const std::string& userId) {
    write(userKey(userId, kName), value);
}
void MyTD_Login_User::saveSurname(const std::string& value, const std::string& userId) {
    write(userKey(userId, kSurname), value);
}
void MyTD_Login_User::saveEmail(const std::string& value, const std::string& userId) {
    write(userKey(userId, kEmail), value);
}
void MyTD_Login_User::saveCity(const std::string& value, const std::string& userId) {
    write(userKey(userId, kCity), value);
}
void MyTD_Login_User::saveAffiliation(const std::string& value, const std::string& userId) {
    write(userKey(userId, kAffiliation), value);
}
void MyTD_Login_User::saveSpecialization(const std::string& value, const std::string& userId) {
    write(userKey(userId, kSpecialization), value);
}
void MyTD_Login_User::saveToken(const std::string& value, const std::string& userId) {
    write(userKey(userId, kToken), value);
}
void MyTD_Login_User::saveAutoLogin(const std::string& value, const std::string& userId) {
    write(userKey(userId, kAutoLogin), value);
}

std::string MyTD_Login_User::getName(const std::string& userId) const { return read(userKey(userId, kName)); }
std::string MyTD_Login_User::getSurname(const std::string& userId) const { return read(userKey(userId, kSurname)); }
std::string MyTD_Login_User::getEmail(const std::string& userId) const { return read(userKey(userId, kEmail)); }
std::string MyTD_Login_User::getCity(const std::string& userId) const { return read(userKey(userId, kCity)); }
std::string MyTD_Login_User::getAffiliation(const std::string& userId) const {
    return read(userKey(userId, kAffiliation));
}
std::string MyTD_Login_User::getSpecialization(const std::string& userId) const {
    return read(userKey(userId, kSpecialization));
}
std::string MyTD_Login_User::getToken(const std::string& userId) const { return read(userKey(userId, kToken)); }
// A user whose switch was never written reads OFF, so autoLogin needs an explicit ON from an
// earlier log-in.
std::string MyTD_Login_User::getAutoLogin(const std::string& userId) const {
    return read(userKey(userId, kAutoLogin), MyTD_USER_AUTO_LOGIN_OFF);
}

// The switch goes last. For a user new to this Device, an interruption before that write leaves
// the switch reading OFF, so the next launch does not log in from a half-written record.
void MyTD_Login_User::saveLoginUser(const std::string& userId, const std::string& email) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_User:saveLoginUser");
    saveLastUserIdLoggeidIn(userId);
    saveCurrentUserId(userId);
    saveEmail(email, userId);
    saveAutoLogin(MyTD_USER_AUTO_LOGIN_ON, userId);
}

// The user becomes the last one but not the current one, and the switch keeps whatever value it
// had. For a new id that is OFF, so a log-in has to follow before autoLogin accepts this user.
void MyTD_Login_User::saveRegistrationUser(const std::string& userId, const std::string& name,
                                           const std::string& surname, const std::string& email,
                                           const std::string& city, const std::string& affiliation,
                                           const std::string& specialization) {
    MyTD_Utils::logCurrentMethod("MyTD_Login_User:saveRegistrationUser");
    saveLastUserIdLoggeidIn(userId);
    saveName(name, userId);
    saveSurname(surname, userId);
    saveEmail(email, userId);
    saveCity(city, userId);
    saveAffiliation(affiliation, userId);
    saveSpecialization(specialization, userId);
}

void MyTD_Login_User::saveLogout() {
    MyTD_Utils::logCurrentMethod("MyTD_Login_User:saveLogout");
    // The current id must be read before the next line clears it, or the switch would be written
    // under the wrong key. With current id "u1", u1's switch turns OFF and the current id becomes
    // ""; the last id, e-mail and registration answers stay.
    saveAutoLogin(MyTD_USER_AUTO_LOGIN_OFF, getCurrentUserIdLoggedIn());
    saveCurrentUserId("");
}

}  // namespace tandivo
