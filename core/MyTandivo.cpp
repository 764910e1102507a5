/*
 * Reaches the data layer's managers through the current Device's shared objects, starts them in a
 * fixed order and keeps two small values in user defaults. No manager is held here: each getter
 * asks the Device again, so a call works on whichever Device is current at that moment. configure
 * has to come before other use of the cloud database, because it sets offline persistence first
 * and only then initializes the managers. The first-opening flag takes its key from the data
 * manager's logged user, so the same call reads or writes another entry once the user changes.
 */
#include "core/MyTandivo.h"

#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_Data_Manager.h"
#include "core/MyTD_NetworkManager.h"
#include "core/MyTD_PushManager.h"
#include "core/MyTD_SpecializationManager.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "users/MyTD_Login_Manager.h"
#include "users/MyTD_User.h"
#include "users/MyTD_User_Logged_Manager.h"

namespace tandivo {
namespace {

constexpr const char* kCongressSelectedKey = "CONGRESS_SELECTED";

// The first-opening key of the logged user; none when nobody is logged in.
std::optional<std::string> firstOpeningKey() {
    const auto userId = MyTandivo::dataManager().getUserLoggedId();
    if (!userId) return std::nullopt;
    // The user's id ends the key: for the id "u7" the entry is MY_TD_FIRST_OPENING_DONE_u7, so
    // users who share a device keep separate flags.
    return platform::format("MY_TD_FIRST_OPENING_DONE_%@", {*userId});
}

}  // namespace

MyTD_Data_Manager& MyTandivo::dataManager() { return platform::Device::current().shared<MyTD_Data_Manager>(); }
MyTD_Login_Manager& MyTandivo::loginManager() { return platform::Device::current().shared<MyTD_Login_Manager>(); }
MyTD_CoreDataManager& MyTandivo::coreDataManager() { return platform::Device::current().shared<MyTD_CoreDataManager>(); }
MyTD_DBManager& MyTandivo::dbManager() { return platform::Device::current().shared<MyTD_DBManager>(); }
MyTD_NetworkManager& MyTandivo::networkManager() { return platform::Device::current().shared<MyTD_NetworkManager>(); }
MyTD_PushManager& MyTandivo::pushManager() { return platform::Device::current().shared<MyTD_PushManager>(); }
MyTD_SpecializationManager& MyTandivo::specializationManager() {
    return platform::Device::current().shared<MyTD_SpecializationManager>();
}

void MyTandivo::configure() {
    // The database takes this setting only before its first use: nothing above may have made the cloud
    // core yet.
    if (auto error = platform::cloud::Database::of(platform::Device::current()).setPersistenceEnabled(true)) {
        // A refused setting is only logged; start-up goes on and the managers are still
        // initialized.
        platform::systemLog("MyTandivo:configure offline persistence: " + error->description);
    }
    dataManager().initialize();
    loginManager().initialize();
    coreDataManager().initialize();
    dbManager().initialize();
    networkManager().initialize();
    pushManager().initialize();
}

void MyTandivo::setFirstOpeningDone() {
    const auto key = firstOpeningKey();
    if (!key) return;
    platform::UserDefaults& defaults = platform::UserDefaults::current();
    // A failed write is logged and returns before synchronize. The caller is not told in either
    // case.
    if (auto error = defaults.setString(*key, "YES")) return platform::systemLog("MyTandivo: " + error->text());
    if (auto error = defaults.synchronize()) platform::systemLog("MyTandivo: " + error->text());
}

bool MyTandivo::isFirstOpeningDone() {
    const auto key = firstOpeningKey();
    // The key is tested first, so it is never dereferenced when nobody is logged in. A missing
    // entry compares unequal to "YES" and answers false.
    return key && platform::UserDefaults::current().stringValue(*key) == "YES";
}

void MyTandivo::setCongressSelected(const std::string& congress) {
    platform::UserDefaults& defaults = platform::UserDefaults::current();
    // This key carries no user id, unlike the first-opening one, so the selection outlasts a
    // change of user.
    if (auto error = defaults.setString(kCongressSelectedKey, congress)) return platform::systemLog("MyTandivo: " + error->text());
    if (auto error = defaults.synchronize()) platform::systemLog("MyTandivo: " + error->text());
}

std::optional<std::string> MyTandivo::getCongressSelected() {
    return platform::UserDefaults::current().stringValue(kCongressSelectedKey);
}

void MyTandivo::debugUserPrint() {
    if (!loginManager().isUserLogged()) return;
    platform::systemLog("\n\nDATABASE USER:\n");
    // The logged manager can be absent even after the test above; then the heading stands in the
    // log without a user under it.
    if (auto logged = dataManager().userLoggedManager()) logged->getUserLogged().printOnLog();
}

}  // namespace tandivo
