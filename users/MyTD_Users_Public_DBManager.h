#pragma once
// The public users table: one DB_Users_Public row per member and logged user, holding the member's public
// parts as JSON and lower-cased copies of the names, city, affiliation and specialization id for the local
// search. Held by the store owner (MyTandivo dbManager usersPublicDBManager); any thread may call it. Each
// operation holds the store lock from its first fetch to its save, so an insert-or-update is one step for
// every other user of the store.
//
// Rows belong to the logged user they were stored for: with nobody logged in nothing is read (none, or an
// empty list) and nothing is written (the insert-or-update operations still answer the merged record).
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/store/object.h"
#include "platform/store/predicate.h"
#include "users/MyTD_User_Public.h"

namespace tandivo {

class MyTD_Users_Public_DBManager {
public:
    MyTD_Users_Public_DBManager() = default;
    MyTD_Users_Public_DBManager(const MyTD_Users_Public_DBManager&) = delete;
    MyTD_Users_Public_DBManager& operator=(const MyTD_Users_Public_DBManager&) = delete;

    // The logged user's row of that member, or none.
    std::optional<platform::store::Object> getDBUserById(const std::string& userId);
    // A new record from the row's JSON columns; a column that is missing or does not parse leaves its part reset.
    MyTD_User_Public userPublicFromDB(const platform::store::Object& row);
    // The stored record of that member, or none.
    std::optional<MyTD_User_Public> getUserPublicById(const std::string& userId);

    // Insert-or-update. The stored record (or a new one) takes the dictionary, is stored and is answered.
    // The whole-record forms change the parts the dictionary names and keep the others; the part forms
    // reset that part and fill it. Details that come without a userId take the member's user id. The record
    // forms store the given record's DATA_FOR_DATABASE dictionary the same way.
    MyTD_User_Public insertUpdateUserPublic(const std::string& userId, const nlohmann::json& dictionary);
    MyTD_User_Public insertUpdateUserPublic(const MyTD_User_Public& userPublic, const std::string& userId);
    MyTD_User_Public_Details insertUpdateUserPublicDetails(const std::string& userId, const nlohmann::json& dictionary);
    MyTD_User_Public_Details insertUpdateUserPublicDetails(const MyTD_User_Public_Details& details,
                                                           const std::string& userId);
    MyTD_User_Public_Status insertUpdateUserPublicStatus(const std::string& userId, const nlohmann::json& dictionary);
    MyTD_User_Public_Status insertUpdateUserPublicStatus(const MyTD_User_Public_Status& status,
                                                         const std::string& userId);
    MyTD_User_Public_Counters insertUpdateUserPublicCounters(const std::string& userId,
                                                             const nlohmann::json& dictionary);
    MyTD_User_Public_Counters insertUpdateUserPublicCounters(const MyTD_User_Public_Counters& counters,
                                                             const std::string& userId);

    // Writes the member's row (made when missing) for the logged user and saves: every column, or only the
    // named part's (the details also refresh the search columns).
    void saveUserPublic(const MyTD_User_Public& userPublic, const std::string& userId);
    void saveUserPublicDetails(const MyTD_User_Public& userPublic, const std::string& userId);
    void saveUserPublicStatus(const MyTD_User_Public& userPublic, const std::string& userId);
    void saveUserPublicCounters(const MyTD_User_Public& userPublic, const std::string& userId);

    // Stored members whose last name, first name, city or specialization id contains the keyword, letter
    // case ignored and accents kept; each once, by last name from Z to A. The logged user and unavailable
    // members are listed too; an empty keyword lists every stored member.
    std::vector<MyTD_User_Public> getUserSearchWithKeyword(const std::string& keyword);
    // Every available stored member but the logged user, by last name from Z to A.
    std::vector<MyTD_User_Public> getAllUsersOnDBExceptMyUser();
    // The available stored members whose status column holds that text, by last name from Z to A. No writer
    // of this table fills that column.
    std::vector<MyTD_User_Public> getAllUsersWithStatus(const std::string& status);

private:
    // The columns a write changes.
    enum class Columns { All, Details, Status, Counters };

    MyTD_User_Public update(const std::string& userId, const nlohmann::json& dictionary, Columns columns);
    void write(const MyTD_User_Public& userPublic, const std::string& userId, Columns columns);
    // The available members among the logged user's rows that match (all without a predicate), but
    // skipUserId, sorted.
    std::vector<MyTD_User_Public> listAvailable(const std::optional<platform::store::Predicate>& predicate,
                                                const std::optional<std::string>& skipUserId);
};

}  // namespace tandivo
