/*
 * Keeps a user's private record, conversation rows and post rows in the local store, and turns
 * stored rows into records and back. Conversations and posts share one set of templates, steered
 * by a RowTable that names the columns, while the record of details and counters has its own read
 * and save path. Writes end in saveRow or saveUserPrivate, which find the row or create it, fill
 * its columns and save. Public methods take the store lock and then often call each other, so the
 * mutex has to admit a second lock by the thread that already holds it.
 */
#include "users/MyTD_Users_Private_DBManager.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "core/DB_Users_Private.h"
#include "core/DB_Users_Private_Conversations.h"
#include "core/DB_Users_Private_Posts.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTD_DBManager.h"
#include "core/MyTD_DBTableHelpers.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"
#include "posts/MyTD_Posts_DBManager.h"

namespace tandivo {
namespace {

using platform::store::Object;
using platform::store::Predicate;

constexpr const char* kClass = "MyTD_Users_Private_DBManager:";

// Logs the operation's label and holds the store lock for the rest of the operation.
[[nodiscard]] std::lock_guard<platform::RankedMutex> enter(const char* method) {
    // The label is logged before the lock is requested, so an operation still waiting for the
    // store already shows in the log.
    MyTD_MethodLog{kClass}(method);
    // Callers have to keep the result in a named variable: a discarded guard would unlock at the
    // end of that statement, leaving the rest of the operation unprotected.
    return std::lock_guard<platform::RankedMutex>(MyTandivo::dbManager().dbSynchObject());
}

constexpr MyTD_DBColumnWriter put{"MyTD_Users_Private_DBManager:write"};

// Folds a fetch without a result and a fetch with zero rows into the same nullopt, so callers
// cannot tell the two apart. The vector is taken by value so that its first element can be moved
// out.
std::optional<Object> first(std::optional<std::vector<Object>> rows) {
    if (!rows || rows->empty()) return std::nullopt;
    return std::move(rows->front());
}

// One of the two per-user row tables: its entity, columns and the record's id field.
template <class Row>
struct RowTable {
    const char* entity;
    const char* userIdColumn;
    const char* keyColumn;
    const char* jsonColumn;
    const char* timestampColumn;
    // Pointer to the member holding the row's id, so that the templates can read or set
    // record.*table.id without knowing whether it is conversationId or postId.
    std::string Row::*id;
    // The column holding the record's status, for a table that looks its rows up by it; nullptr elsewhere.
    const char* statusColumn;
};

// Filled by position, as is kPostRows. Six of the seven fields are const char*, so two swapped
// columns would still compile; keep the order of RowTable's fields.
const RowTable<MyTD_User_Private_Conversation> kConversationRows{
    DB_Users_Private_Conversations::kEntityName,    DB_Users_Private_Conversations::userId,
    DB_Users_Private_Conversations::conversationId, DB_Users_Private_Conversations::json_details,
    DB_Users_Private_Conversations::timestamp_update, &MyTD_User_Private_Conversation::conversationId, nullptr};

// The only table with a status column, which makes saveRow copy the status out of the record and
// lets getUserPrivatePostIdsWithStatus filter on it.
const RowTable<MyTD_User_Private_Post> kPostRows{
    DB_Users_Private_Posts::kEntityName,  DB_Users_Private_Posts::userId,
    DB_Users_Private_Posts::postId,       DB_Users_Private_Posts::json_details,
    DB_Users_Private_Posts::timestamp_update, &MyTD_User_Private_Post::postId,
    DB_Users_Private_Posts::status};

// The user filter shared by the lookups, the list fetches, the maximum and the status query, which
// keeps one user's rows apart from another's in the same table.
template <class Row>
Predicate rowsOfUser(const RowTable<Row>& table, const std::string& userId) {
    return Predicate::equal(table.userIdColumn, userId);
}

// Matches on user and key together, since the same conversation or post id can occur under several
// users. The limit of 1 means that a second row with the same pair would go unnoticed. The caller
// already holds the store lock.
template <class Row>
std::optional<Object> findRow(const RowTable<Row>& table, const std::string& userId, const std::string& key) {
    return first(MyTandivo::coreDataManager().fetchEntitiesOfType(
        table.entity, rowsOfUser(table, userId) && Predicate::equal(table.keyColumn, key), 1));
}

// A fetch that gives no result is answered like a user without rows, with an empty vector.
template <class Row>
std::vector<Object> userRows(const RowTable<Row>& table, const std::string& userId) {
    return MyTandivo::coreDataManager()
        .fetchEntitiesOfType(table.entity, rowsOfUser(table, userId))
        .value_or(std::vector<Object>{});
}

template <class Row>
Row rowFromDB(const RowTable<Row>& table, const Object& stored) {
    Row row;
    // The record is rebuilt from the JSON column alone. The key, timestamp and status columns
    // serve queries and are not copied back, so a row without JSON yields a default record whose
    // id does not come from the key column.
    if (auto json = stored.text(table.jsonColumn)) row.setFromJson(*json);
    return row;
}

// Appended as they come, without merging: the initialization rows come back like any other.
template <class Rows, class Row>
Rows rowsFromDB(const RowTable<Row>& table, const std::vector<Object>& stored) {
    Rows rows;
    for (const Object& row : stored) rows.elements.push_back(rowFromDB(table, row));
    return rows;
}

// What a saved row changes in another table: a post's row keeps how the badges count the member's row of it.
void savedRowReaches(const MyTD_User_Private_Conversation&, const std::string&) {}
// Chosen by overload on the record type, so saveRow needs no branch: conversations take the empty
// version above. It runs with the store lock held, and is skipped while there is no posts manager.
void savedRowReaches(const MyTD_User_Private_Post& row, const std::string& userId) {
    if (const auto posts = MyTandivo::dbManager().postsDBManager()) posts->memberRowSaved(userId, row);
}

// Creates or overwrites the row of (userId, record id). The JSON is what reads restore; the other
// columns repeat parts of it for queries, so they have to be written together with it or lookups
// and records would disagree.
template <class Row>
void saveRow(const RowTable<Row>& table, const Row& record, const std::string& userId) {
    const std::string& key = record.*table.id;
    auto row = findRow(table, userId, key);
    if (!row) {
        row = MyTandivo::coreDataManager().createEntity(table.entity);
        // When no row can be created, nothing is stored and savedRowReaches is not called either.
        if (!row) return;
        // User and key are written only on a new row; a row that was found already matched both.
        put(*row, table.userIdColumn, userId);
        put(*row, table.keyColumn, key);
    }
    put(*row, table.jsonColumn, record.getJson(DATA_FOR_DATABASE));
    put(*row, table.timestampColumn, record.timestamp_update);
    // The test is made at run time, so this line is compiled for both record types and both need a
    // status member, even though conversations never store it in a column.
    if (table.statusColumn) put(*row, table.statusColumn, record.status);
    MyTandivo::coreDataManager().saveWithCompletion([] {});
    // Comes after the columns are written and the save is requested, so the posts manager is told
    // about a row that the store already holds.
    savedRowReaches(record, userId);
}

// The dictionary replaces the row whole (a field record resets before it fills), so the stored row need
// not be read first. The row is the one of key unless the dictionary names its own id.
template <class Row>
Row upsertRow(const RowTable<Row>& table, const std::string& userId, const std::string& key,
              const nlohmann::json& dictionary) {
    Row row;
    row.setFromDictionary(dictionary);
    // With key "a" and a dictionary without an id, row "a" is written. If the dictionary names
    // "b", row "b" is written and row "a" stays as it was.
    if ((row.*table.id).empty()) row.*table.id = key;
    saveRow(table, row, userId);
    // The record is returned even when saveRow could not create a row, so getting it back does not
    // prove that it was stored.
    return row;
}

template <class Rows, class Row>
void upsertRows(const RowTable<Row>& table, const std::string& userId, const Rows& rows) {
    // Each record goes through its database dictionary and back, so only what that dictionary
    // carries is stored, whereas the single-record writers hand the record to saveRow directly.
    // Ten rows mean ten lookups and ten saves.
    for (const Row& row : rows.elements) upsertRow(table, userId, row.*table.id, row.getDictionary(DATA_FOR_DATABASE));
}

// Preferred over the list version for a JSON argument because it is the more specialized template;
// the record lists still go to the one above.
template <class Row>
void upsertRows(const RowTable<Row>& table, const std::string& userId, const nlohmann::json& dictionary) {
    // Null, an array or a plain value writes nothing.
    if (!dictionary.is_object()) return;
    for (const auto& [key, value] : dictionary.items()) {
        // Entries that are not objects are passed over without stopping the rest: {"p1": {...},
        // "p2": 5} stores p1 only.
        if (value.is_object()) upsertRow(table, userId, key, value);
    }
}

template <class Row>
int64_t maxTimestamp(const RowTable<Row>& table, const std::string& userId) {
    const auto row = MyTandivo::coreDataManager().fetchMaxValueOfType(table.entity, table.timestampColumn,
                                                                      rowsOfUser(table, userId));
    // 0 also stands for a row whose timestamp column holds no integer, so it does not prove that
    // the user has no rows.
    return row ? row->integer(table.timestampColumn).value_or(0) : 0;
}

}  // namespace

// Row lookups --------------------------------------------------------------------------------------------

std::optional<Object> MyTD_Users_Private_DBManager::getDBUser(const std::string& userId) {
    const auto lock = enter("getDBUser");
    return first(MyTandivo::coreDataManager().fetchEntitiesOfType(
        DB_Users_Private::kEntityName, Predicate::equal(DB_Users_Private::userId, userId), 1));
}

std::optional<Object> MyTD_Users_Private_DBManager::getDBUserWithConversation(const std::string& userId,
                                                                              const std::string& conversationId) {
    const auto lock = enter("getDBUser");
    return findRow(kConversationRows, userId, conversationId);
}

std::vector<Object> MyTD_Users_Private_DBManager::getDBUser_Conversations(const std::string& userId) {
    const auto lock = enter("getDBUser_Conversations");
    return userRows(kConversationRows, userId);
}

std::optional<Object> MyTD_Users_Private_DBManager::getDBUserWithPost(const std::string& userId,
                                                                      const std::string& postId) {
    const auto lock = enter("getDBUser");
    return findRow(kPostRows, userId, postId);
}

std::vector<Object> MyTD_Users_Private_DBManager::getDBUser_Posts(const std::string& userId) {
    const auto lock = enter("getDBUser_Posts");
    return userRows(kPostRows, userId);
}

// Record reads -------------------------------------------------------------------------------------------

std::optional<MyTD_User_Private> MyTD_Users_Private_DBManager::getUserPrivateById(const std::string& userId) {
    // Taken here although getDBUser and userPrivateFromDB lock too: holding it across both keeps
    // another store operation from changing the row between fetch and conversion. The other record
    // reads do the same.
    const auto lock = enter("getUserPrivateById");
    const auto row = getDBUser(userId);
    if (!row) return std::nullopt;
    return userPrivateFromDB(*row);
}

MyTD_User_Private_Conversations MyTD_Users_Private_DBManager::getUserPrivateConversationsById(
    const std::string& userId) {
    const auto lock = enter("getUserPrivateConversationsById");
    return userPrivateConversationsFromDB(getDBUser_Conversations(userId));
}

std::optional<MyTD_User_Private_Conversation> MyTD_Users_Private_DBManager::getUserPrivateConversationById(
    const std::string& userId, const std::string& conversationId) {
    const auto lock = enter("getUserPrivateConversationById:withConversationId");
    const auto row = getDBUserWithConversation(userId, conversationId);
    if (!row) return std::nullopt;
    return userPrivateConversationFromDB(*row);
}

MyTD_User_Private_Posts MyTD_Users_Private_DBManager::getUserPrivatePostsById(const std::string& userId) {
    const auto lock = enter("getUserPrivatePostsById");
    return userPrivatePostsFromDB(getDBUser_Posts(userId));
}

std::optional<MyTD_User_Private_Post> MyTD_Users_Private_DBManager::getUserPrivatePostById(const std::string& userId,
                                                                                           const std::string& postId) {
    const auto lock = enter("getUserPrivatePostById:withPostId");
    const auto row = getDBUserWithPost(userId, postId);
    if (!row) return std::nullopt;
    return userPrivatePostFromDB(*row);
}

std::vector<std::string> MyTD_Users_Private_DBManager::getUserPrivatePostIdsWithStatus(const std::string& userId,
                                                                                      const std::string& status) {
    const auto lock = enter("getUserPrivatePostIdsWithStatus");
    // Has to run before the query: a row whose status column was never filled would not match the
    // equality test and its post would be missing. The value comes from the status inside the
    // row's own JSON, and only this user's rows are covered.
    MyTD_DBFillAddedColumn(kPostRows.entity, rowsOfUser(kPostRows, userId), DB_Users_Private_Posts::status, put,
                           [](const Object& row) { return rowFromDB(kPostRows, row).status; });
    // Answers from the postId column, so the matching rows need not be turned into records.
    return MyTD_DBColumnTexts(kPostRows.entity,
                              rowsOfUser(kPostRows, userId) && Predicate::equal(DB_Users_Private_Posts::status, status),
                              DB_Users_Private_Posts::postId);
}

int64_t MyTD_Users_Private_DBManager::getUserPrivateConversationMaxTimestamp(const std::string& userId) {
    const auto lock = enter("getUserPrivateConversationMaxTimestamp");
    return maxTimestamp(kConversationRows, userId);
}

int64_t MyTD_Users_Private_DBManager::getUserPrivatePostMaxTimestamp(const std::string& userId) {
    const auto lock = enter("getUserPrivatePostMaxTimestamp");
    return maxTimestamp(kPostRows, userId);
}

// Writes -------------------------------------------------------------------------------------------------

MyTD_User_Private MyTD_Users_Private_DBManager::insertUpdateUserPrivate(const std::string& userId,
                                                                        const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivate:withDictionary");
    // Read, change and save happen under one lock; otherwise a write by another thread between the
    // read and the save would be overwritten with older data.
    MyTD_User_Private userPrivate = getUserPrivateById(userId).value_or(MyTD_User_Private{});
    userPrivate.setFromDictionary(dictionary);
    // Stores details and counters only. Conversations or posts named in the dictionary reach the
    // returned record but not their tables; they need the insertUpdate methods for those rows.
    saveUserPrivate(userPrivate, userId);
    return userPrivate;
}

MyTD_User_Private MyTD_Users_Private_DBManager::insertUpdateUserPrivateCounters(const std::string& userId,
                                                                                const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivateCounters:withDictionary");
    // The whole record is loaded although only counters change, because saveUserPrivate writes
    // both columns: starting from an empty record would replace the stored details with blank
    // ones.
    MyTD_User_Private userPrivate = getUserPrivateById(userId).value_or(MyTD_User_Private{});
    userPrivate.counters.setFromDictionary(dictionary);
    saveUserPrivate(userPrivate, userId);
    return userPrivate;
}

MyTD_User_Private MyTD_Users_Private_DBManager::insertUpdateUserPrivateDetails(const std::string& userId,
                                                                               const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivateDetails:withDictionary");
    MyTD_User_Private userPrivate = getUserPrivateById(userId).value_or(MyTD_User_Private{});
    // The mirror case: the counters loaded above are written back as they were read.
    userPrivate.details.setFromDictionary(dictionary);
    saveUserPrivate(userPrivate, userId);
    return userPrivate;
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivateConversation(const std::string& userId,
                                                                       const MyTD_User_Private_Conversation& row) {
    const auto lock = enter("insertUpdateUserPrivateConversation:withData");
    // There is no separate key to fall back on here, so the row has to carry its conversationId
    // already.
    saveUserPrivateConversation(row, userId);
}

MyTD_User_Private_Conversation MyTD_Users_Private_DBManager::insertUpdateUserPrivateConversation(
    const std::string& userId, const std::string& conversationId, const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivateConversation:withConversationId:withDictionary");
    return upsertRow(kConversationRows, userId, conversationId, dictionary);
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivateConversations(
    const std::string& userId, const MyTD_User_Private_Conversations& conversations) {
    const auto lock = enter("insertUpdateUserPrivateConversations:withData");
    // One lock spans the whole list, so other store operations wait until the last row is written.
    upsertRows(kConversationRows, userId, conversations);
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivateConversations(const std::string& userId,
                                                                        const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivateConversations:withDictionary");
    upsertRows(kConversationRows, userId, dictionary);
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivatePost(const std::string& userId,
                                                               const MyTD_User_Private_Post& row) {
    const auto lock = enter("insertUpdateUserPrivatePost:withData");
    // As with conversations, the row's own postId is the key. The save also reaches the posts
    // manager through savedRowReaches.
    saveUserPrivatePost(row, userId);
}

MyTD_User_Private_Post MyTD_Users_Private_DBManager::insertUpdateUserPrivatePost(const std::string& userId,
                                                                                 const std::string& postId,
                                                                                 const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivatePost:withPostId:withDictionary");
    return upsertRow(kPostRows, userId, postId, dictionary);
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivatePosts(const std::string& userId,
                                                                const MyTD_User_Private_Posts& posts) {
    const auto lock = enter("insertUpdateUserPrivatePosts:withData");
    // The posts manager is told once per row, not once for the list.
    upsertRows(kPostRows, userId, posts);
}

void MyTD_Users_Private_DBManager::insertUpdateUserPrivatePosts(const std::string& userId,
                                                                const nlohmann::json& dictionary) {
    const auto lock = enter("insertUpdateUserPrivatePosts:withDictionary");
    upsertRows(kPostRows, userId, dictionary);
}

// Does not use saveRow because this table has two JSON columns and neither a key beside the user
// nor a timestamp.
void MyTD_Users_Private_DBManager::saveUserPrivate(const MyTD_User_Private& userPrivate, const std::string& userId) {
    const auto lock = enter("saveUserPrivate:withUserId");
    auto row = getDBUser(userId);
    if (!row) {
        row = MyTandivo::coreDataManager().createEntity(DB_Users_Private::kEntityName);
        if (!row) return;
        put(*row, DB_Users_Private::userId, userId);
    }
    // Both columns are overwritten with whatever the record holds, so callers have to pass a
    // complete record, not just the part that changed.
    put(*row, DB_Users_Private::json_counters, userPrivate.counters.getJson(DATA_FOR_DATABASE));
    put(*row, DB_Users_Private::json_details, userPrivate.details.getJson(DATA_FOR_DATABASE));
    MyTandivo::coreDataManager().saveWithCompletion([] {});
}

void MyTD_Users_Private_DBManager::saveUserPrivateConversation(const MyTD_User_Private_Conversation& row,
                                                               const std::string& userId) {
    const auto lock = enter("saveUserPrivateConversation:withUserId");
    saveRow(kConversationRows, row, userId);
}

void MyTD_Users_Private_DBManager::saveUserPrivatePost(const MyTD_User_Private_Post& row, const std::string& userId) {
    const auto lock = enter("saveUserPrivatePost:withUserId");
    saveRow(kPostRows, row, userId);
}

// Row converters -----------------------------------------------------------------------------------------

MyTD_User_Private MyTD_Users_Private_DBManager::userPrivateFromDB(const Object& row) {
    const auto lock = enter("userPrivateFromDB");
    MyTD_User_Private userPrivate;
    // Each part is read on its own, so a missing details column does not keep the counters from
    // being restored.
    if (auto json = row.text(DB_Users_Private::json_details)) userPrivate.details.setFromJson(*json);
    if (auto json = row.text(DB_Users_Private::json_counters)) userPrivate.counters.setFromJson(*json);
    return userPrivate;
}

// The row has to come from the conversations table: Object is the same type for all three tables,
// so the compiler does not catch a row of another one.
MyTD_User_Private_Conversation MyTD_Users_Private_DBManager::userPrivateConversationFromDB(const Object& row) {
    const auto lock = enter("userPrivateConversationFromDB");
    return rowFromDB(kConversationRows, row);
}

MyTD_User_Private_Post MyTD_Users_Private_DBManager::userPrivatePostFromDB(const Object& row) {
    const auto lock = enter("userPrivatePostFromDB");
    return rowFromDB(kPostRows, row);
}

MyTD_User_Private_Conversations MyTD_Users_Private_DBManager::userPrivateConversationsFromDB(
    const std::vector<Object>& rows) {
    const auto lock = enter("userPrivateConversationsFromDB");
    // The list type is spelled out because it appears only in the return type of rowsFromDB, where
    // it cannot be deduced.
    return rowsFromDB<MyTD_User_Private_Conversations>(kConversationRows, rows);
}

MyTD_User_Private_Posts MyTD_Users_Private_DBManager::userPrivatePostsFromDB(const std::vector<Object>& rows) {
    const auto lock = enter("userPrivatePostsFromDB");
    return rowsFromDB<MyTD_User_Private_Posts>(kPostRows, rows);
}

}  // namespace tandivo
