/*
 * Keeps members' public records in the local store, one row per member and logged user, and
 * answers lookups, searches and lists from it. Each insert-or-update overload passes a dictionary
 * to update, which reads the stored record, merges one part or all of them and calls write; the
 * save methods call write directly and so replace without merging. Reads go from a fetched row
 * through userPublicFromDB to a record. Methods that hold the store's lock call others that take
 * it again, so it has to be a lock that one thread can take repeatedly.
 */
#include "users/MyTD_Users_Public_DBManager.h"

#include <algorithm>
#include <mutex>

#include <nlohmann/json.hpp>

#include "core/DB_Users_Public.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Users_Public_DBManager:";

constexpr MyTD_MethodLog log{"MyTD_Users_Public_DBManager:"};

constexpr MyTD_DBColumnWriter put{"MyTD_Users_Public_DBManager:write"};

// The search columns keep blanks: only the letter case goes.
void putSearchColumns(Object& row, const MyTD_User_Public_Details& details) {
    // These copies are for matching, not for showing: a record is rebuilt from the JSON columns,
    // where "De Vries" keeps its capitals while this column holds "de vries".
    put(row, DB_Users_Public::firstname, MyTD_Utils::lowerString(details.firstname));
    put(row, DB_Users_Public::lastname, MyTD_Utils::lowerString(details.lastname));
    put(row, DB_Users_Public::city, MyTD_Utils::lowerString(details.city));
    put(row, DB_Users_Public::affiliation, MyTD_Utils::lowerString(details.affiliation));
    put(row, DB_Users_Public::specialization, MyTD_Utils::lowerString(details.specialization));
}

// Z to A by the stored last name, compared by character codes; equal names keep the fetch order.
void sortByLastnameDescending(std::vector<MyTD_User_Public>& users) {
    // The swapped operands give the descending order. Capitals have lower codes than small
    // letters, so "Adams", "Zimmer" and "de Vries" come out as "de Vries", "Zimmer", "Adams". The
    // comparison must stay strict: true for equal names would break what std::stable_sort
    // requires.
    std::stable_sort(users.begin(), users.end(), [](const MyTD_User_Public& a, const MyTD_User_Public& b) {
        return b.details.lastname < a.details.lastname;
    });
}

// A fetch without a result becomes an empty list, so the callers cannot tell a failed fetch from
// one that matched nothing.
std::vector<Object> fetch(const Predicate& predicate) {
    return MyTandivo::coreDataManager()
        .fetchEntitiesOfType(DB_Users_Public::kEntityName, predicate)
        .value_or(std::vector<Object>{});
}

}  // namespace

std::optional<Object> MyTD_Users_Public_DBManager::getDBUserById(const std::string& userId) {
    log("getDBUserById");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    // Both conditions are needed, since the same member can be stored once for each logged user.
    // With member 7 stored for A and for B, a lookup while A is logged in must find A's row, or
    // the write that follows would change B's.
    return db.withLoggedOwner([&](const std::string& owner) -> std::optional<Object> {
        auto rows = MyTandivo::coreDataManager().fetchEntitiesOfType(
            DB_Users_Public::kEntityName,
            Predicate::equal(DB_Users_Public::userId, userId) && Predicate::equal(DB_Users_Public::ownerId, owner), 1);
        if (!rows || rows->empty()) return std::nullopt;
        return rows->front();
    });
}

// Each part is parsed on its own, so a row that so far holds only counters still gives a record,
// with details and status as a new record has them.
MyTD_User_Public MyTD_Users_Public_DBManager::userPublicFromDB(const Object& row) {
    log("userPublicFromDB");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_User_Public userPublic;
    if (auto json = row.text(DB_Users_Public::json_details)) userPublic.details.setFromJson(*json);
    if (auto json = row.text(DB_Users_Public::json_counters)) userPublic.counters.setFromJson(*json);
    if (auto json = row.text(DB_Users_Public::json_status)) userPublic.status.setFromJson(*json);
    return userPublic;
}

std::optional<MyTD_User_Public> MyTD_Users_Public_DBManager::getUserPublicById(const std::string& userId) {
    log("getUserPublicById");
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    const auto row = getDBUserById(userId);
    if (!row) return std::nullopt;
    return userPublicFromDB(*row);
}

// Reading, merging and writing share one lock. Without it, two full updates, one naming the status
// and one the counters, could start from the same stored record, and the later write would put
// back the old value of the other part.
MyTD_User_Public MyTD_Users_Public_DBManager::update(const std::string& userId, const nlohmann::json& dictionary,
                                                     Columns columns) {
    std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
    MyTD_User_Public userPublic = getUserPublicById(userId).value_or(MyTD_User_Public{});
    switch (columns) {
        case Columns::All: userPublic.setFromDictionary(dictionary); break;
        case Columns::Details: userPublic.details.setFromDictionary(dictionary); break;
        case Columns::Status: userPublic.status.setFromDictionary(dictionary); break;
        case Columns::Counters: userPublic.counters.setFromDictionary(dictionary); break;
    }
    // The row is the member's whatever the dictionary says, so its details never lose the member's id.
    if (userPublic.details.userId.empty()) userPublic.details.userId = userId;
    // The selector that chose the part to merge also chooses the columns to store: an update of
    // the counters leaves the JSON of the details and the status in the row untouched.
    write(userPublic, userId, columns);
    return userPublic;
}

MyTD_User_Public MyTD_Users_Public_DBManager::insertUpdateUserPublic(const std::string& userId,
                                                                     const nlohmann::json& dictionary) {
    log("insertUpdateUserPublic:withDictionary");
    return update(userId, dictionary, Columns::All);
}

MyTD_User_Public MyTD_Users_Public_DBManager::insertUpdateUserPublic(const MyTD_User_Public& userPublic,
                                                                     const std::string& userId) {
    log("insertUpdateUserPublic:withUserId");
    // The record becomes its database dictionary first, so both overloads share one merge path.
    // Mind the argument order: the record comes first here, the user id in the dictionary form.
    return update(userId, userPublic.getDictionary(DATA_FOR_DATABASE), Columns::All);
}

MyTD_User_Public_Details MyTD_Users_Public_DBManager::insertUpdateUserPublicDetails(const std::string& userId,
                                                                                    const nlohmann::json& dictionary) {
    log("insertUpdateUserPublicDetails:withDictionary");
    return update(userId, dictionary, Columns::Details).details;
}

MyTD_User_Public_Details MyTD_Users_Public_DBManager::insertUpdateUserPublicDetails(
    const MyTD_User_Public_Details& details, const std::string& userId) {
    log("insertUpdateUserPublicDetails:withUserId");
    return update(userId, details.getDictionary(DATA_FOR_DATABASE), Columns::Details).details;
}

MyTD_User_Public_Status MyTD_Users_Public_DBManager::insertUpdateUserPublicStatus(const std::string& userId,
                                                                                  const nlohmann::json& dictionary) {
    log("insertUpdateUserPublicStatus:withDictionary");
    return update(userId, dictionary, Columns::Status).status;
}

MyTD_User_Public_Status MyTD_Users_Public_DBManager::insertUpdateUserPublicStatus(const MyTD_User_Public_Status& status,
                                                                                  const std::string& userId) {
    log("insertUpdateUserPublicStatus:withUserId");
    return update(userId, status.getDictionary(DATA_FOR_DATABASE), Columns::Status).status;
}

MyTD_User_Public_Counters MyTD_Users_Public_DBManager::insertUpdateUserPublicCounters(
    const std::string& userId, const nlohmann::json& dictionary) {
    log("insertUpdateUserPublicCounters:withDictionary");
    return update(userId, dictionary, Columns::Counters).counters;
}

MyTD_User_Public_Counters MyTD_Users_Public_DBManager::insertUpdateUserPublicCounters(
    const MyTD_User_Public_Counters& counters, const std::string& userId) {
    log("insertUpdateUserPublicCounters:withUserId");
    return update(userId, counters.getDictionary(DATA_FOR_DATABASE), Columns::Counters).counters;
}

// Unlike insertUpdateUserPublic, this does not read the stored record into the new one: all three
// given parts replace what the row holds, empty ones too. It takes no lock itself, as write holds
// it for the whole step.
void MyTD_Users_Public_DBManager::saveUserPublic(const MyTD_User_Public& userPublic, const std::string& userId) {
    log("saveUserPublic");
    write(userPublic, userId, Columns::All);
}

void MyTD_Users_Public_DBManager::saveUserPublicDetails(const MyTD_User_Public& userPublic, const std::string& userId) {
    log("saveUserPublicDetails");
    write(userPublic, userId, Columns::Details);
}

void MyTD_Users_Public_DBManager::saveUserPublicStatus(const MyTD_User_Public& userPublic, const std::string& userId) {
    log("saveUserPublicStatus");
    write(userPublic, userId, Columns::Status);
}

void MyTD_Users_Public_DBManager::saveUserPublicCounters(const MyTD_User_Public& userPublic,
                                                         const std::string& userId) {
    log("saveUserPublicCounters");
    write(userPublic, userId, Columns::Counters);
}

void MyTD_Users_Public_DBManager::write(const MyTD_User_Public& userPublic, const std::string& userId,
                                        Columns columns) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    // Checked before the row lookup, because getDBUserById also answers none when nobody is logged
    // in, and that would look like a missing row and create one.
    const auto owner = db.loggedUserId();
    if (!owner) {
        // A row without its logged user would belong to nobody and never be read again.
        platform::systemLog(std::string(kClass) + "write stored nothing: nobody is logged in");
        return;
    }
    auto row = getDBUserById(userId);
    if (!row) {
        row = MyTandivo::coreDataManager().createEntity(DB_Users_Public::kEntityName);
        if (!row) return;
        put(*row, DB_Users_Public::userId, userId);
    }
    put(*row, DB_Users_Public::ownerId, *owner);
    if (columns == Columns::All || columns == Columns::Status) {
        put(*row, DB_Users_Public::json_status, userPublic.status.getJson(DATA_FOR_DATABASE));
    }
    if (columns == Columns::All || columns == Columns::Counters) {
        put(*row, DB_Users_Public::json_counters, userPublic.counters.getJson(DATA_FOR_DATABASE));
    }
    // The search columns change in the same save as the details. Left behind after a change of
    // name from "Berg" to "Lund", they would hide the member from a search for "lund" and still
    // match "berg".
    if (columns == Columns::All || columns == Columns::Details) {
        put(*row, DB_Users_Public::json_details, userPublic.details.getJson(DATA_FOR_DATABASE));
        putSearchColumns(*row, userPublic.details);
    }
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

std::vector<MyTD_User_Public> MyTD_Users_Public_DBManager::getUserSearchWithKeyword(const std::string& keyword) {
    log("getUserSearchWithKeyword");
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        std::vector<Object> rows;
        // As the sort below is stable, the order of these columns still decides between equal last
        // names: of two members named Berg, one found by first name comes before one found by
        // city.
        for (const char* column : {DB_Users_Public::lastname, DB_Users_Public::firstname, DB_Users_Public::city,
                                   DB_Users_Public::specialization}) {
            for (Object& row : fetch(Predicate::containsCaseInsensitive(column, keyword) &&
                                     Predicate::equal(DB_Users_Public::ownerId, owner))) {
                // The keyword "ann" finds a member named Hannover who lives in Mannheim in two of
                // the fetches; the second hit is dropped here. Each hit is compared with the rows
                // kept so far, so long result lists cost quadratic time.
                if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(std::move(row));
            }
        }
        std::vector<MyTD_User_Public> users;
        for (const Object& row : rows) users.push_back(userPublicFromDB(row));
        sortByLastnameDescending(users);
        return users;
    });
}

std::vector<MyTD_User_Public> MyTD_Users_Public_DBManager::getAllUsersOnDBExceptMyUser() {
    log("getAllUsersOnDBExceptMyUser");
    return listAvailable(std::nullopt, MyTandivo::dbManager().loggedUserId());
}

std::vector<MyTD_User_Public> MyTD_Users_Public_DBManager::getAllUsersWithStatus(const std::string& status) {
    log("getAllUsersWithStatus");
    return listAvailable(Predicate::equal(DB_Users_Public::status, status), std::nullopt);
}

std::vector<MyTD_User_Public> MyTD_Users_Public_DBManager::listAvailable(const std::optional<Predicate>& predicate,
                                                                         const std::optional<std::string>& skipUserId) {
    MyTD_DBManager& db = MyTandivo::dbManager();
    std::lock_guard lock(db.dbSynchObject());
    return db.withLoggedOwner([&](const std::string& owner) {
        std::vector<MyTD_User_Public> users;
        Predicate ownRows = Predicate::equal(DB_Users_Public::ownerId, owner);
        for (const Object& row : fetch(predicate ? *predicate && std::move(ownRows) : std::move(ownRows))) {
            // Compared on the column before any JSON is parsed, so a skipped row costs little. A
            // row without a user id does not equal a set skipUserId and stays in the running.
            if (skipUserId && row.text(DB_Users_Public::userId) == skipUserId) continue;
            MyTD_User_Public userPublic = userPublicFromDB(row);
            // Availability comes from the parsed details, which is why it is tested here and not
            // in the fetch predicate.
            if (userPublic.details.isStatusAvailable()) users.push_back(std::move(userPublic));
        }
        sortByLastnameDescending(users);
        return users;
    });
}

}  // namespace tandivo
