/*
 * Keeps groups as rows of a per-user SQLite file, with the member map flattened to comma text.
 * createDBWithName has to choose the file first; until then open finds no path, writes answer
 * false and reads come back empty. SQL run after that goes through write or query, which take the
 * lock, get the shared connection from open and release the lock before returning. The queued
 * operations wrap those same direct calls, so their completions run with the lock free.
 */
#include "chat_engine/ChatGroupsDB.h"

#include <mutex>
#include <system_error>

#include "chat_engine/ChatSqlite.h"
#include "chat_engine/ChatStoreFile.h"
#include "chat_engine/ChatTrace.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/queue.h"
#include "platform/runtime/world.h"

namespace tandivo::chat {
namespace {

using platform::store::CachedStatement;
using platform::store::Value;

constexpr const char* kCreateGroups =
    "create table if not exists groups (groupId text primary key, user text, groupName text, owner text, members text, "
    "createdOn real)";
// The table as kCreateGroups makes it.
const ChatStoreTable kGroupsTable{"groups", {"groupId", "user", "groupName", "owner", "members", "createdOn"}};
constexpr const char* kInsertGroup =
    "insert into groups (groupId, user, groupName, owner, members, createdOn) values (?, ?, ?, ?, ?, ?)";
// The members text is replaced as a whole, so a member left out of the passed group is gone from
// the row.
constexpr const char* kUpdateGroup = "UPDATE groups SET groupName = ?, owner = ?, members = ? WHERE groupId = ?";
// The column order is a contract with groupFromStatement, which reads by position; change both
// together. The blank at the end lets a clause follow.
constexpr const char* kSelectGroups = "SELECT groupId, user, groupName, owner, members, createdOn FROM groups ";
constexpr const char* kDeleteGroup = "DELETE FROM groups WHERE groupId = ?";


}  // namespace

ChatGroupsDB::ChatGroupsDB(platform::Device& device)
    : documents_(device.documentsFolder()),
      queue_(device.world().makeSerialQueue("db.groups.sqllite")),
      lock_(platform::lock_rank::kLeaf, "ChatGroupsDB") {}

// Defined here because the header only forward-declares SqliteConnection, and unique_ptr needs the
// complete type to destroy it.
ChatGroupsDB::~ChatGroupsDB() = default;

ChatGroupsDB& ChatGroupsDB::getSharedInstance() { return platform::Device::current().shared<ChatGroupsDB>(); }

std::optional<std::filesystem::path> ChatGroupsDB::databasePath() const {
    std::lock_guard guard(lock_);
    return databasePath_;
}

bool ChatGroupsDB::createDBWithName(const std::string& userId) {
    std::lock_guard guard(lock_);
    // The old connection goes before the path changes, since open reuses whatever connection it
    // finds without checking which file it belongs to.
    connection_.reset();
    databasePath_.reset();
    if (!platform::isPlainPathComponent(userId)) {
        platform::systemLog(platform::format("No groups database for the user id \"%@\": not a plain name", {userId}));
        return false;
    }
    const auto path = documents_ / platform::format("%@_groups.db", {userId});
    databasePath_ = path;
    chatTrace(platform::format("Using groups database: %@", {path.string()}));
    std::error_code error;
    // This check serves the log alone; prepareStoreFile decides what happens to the file. The
    // error_code overload keeps a failing check from throwing.
    if (std::filesystem::exists(path, error)) platform::systemLog(platform::format("Database %@ already exists.", {path.string()}));
    switch (prepareStoreFile(path, {kGroupsTable}).state) {
    // No connection is made for a sound file here; the first read or write opens it.
    case ChatStoreFileState::Sound: return true;
    case ChatStoreFileState::Unusable: databasePath_.reset(); return false;
    case ChatStoreFileState::Fresh: break;
    }
    chatTrace(platform::format("Database %@ not exists. Creating...", {path.string()}));
    auto* connection = open();
    if (!connection) {
        platform::systemLog("Failed to open/create database");
        return false;
    }
    if (logQuery) chatTrace("**** CREATING TABLE GROUPS...");
    if (auto failed = connection->execute(kCreateGroups)) {
        platform::systemLog("Failed to create table groups");
        logSqliteError(*failed);
        return false;
    }
    chatTrace("Table groups successfully created.");
    return true;
}

void ChatGroupsDB::drop_database() {
    std::lock_guard guard(lock_);
    if (!databasePath_) return;
    // The connection is closed before its file is removed, so no later call can go on using a
    // handle to a deleted file.
    connection_.reset();
    chatTrace(platform::format("**** YOU DROPPED DB: %@", {databasePath_->string()}));
    std::error_code error;
    if (removeSqliteFile(*databasePath_, error)) {
        chatTrace(platform::format("**** DROP DATABASE %@", {databasePath_->string()}));
        chatTrace("**** DATABASE DROPPED.");
    } else if (error) {
        platform::systemLog(platform::format("Could not drop %@: %@", {databasePath_->string(), error.message()}));
    }
}

// The caller must hold lock_ and use the pointer only while holding it, because createDBWithName
// and drop_database destroy the connection under that lock. A failed open leaves connection_
// empty, so the next call tries again.
platform::store::SqliteConnection* ChatGroupsDB::open() {
    if (!databasePath_) {
        platform::systemLog("No groups database is open");
        return nullptr;
    }
    if (!connection_) connection_ = openSqlite(*databasePath_);
    return connection_.get();
}

bool ChatGroupsDB::write(const std::string& sql, const std::vector<Value>& values, const char* failure) {
    std::lock_guard guard(lock_);
    auto* connection = open();
    if (!connection) return false;
    if (logQuery) chatTrace(platform::format("**** QUERY:%@", {sql}));
    return runSql(*connection, sql, values, failure);
}

std::vector<ChatGroup> ChatGroupsDB::query(const std::string& sql, const std::vector<Value>& values) {
    std::lock_guard guard(lock_);
    auto* connection = open();
    if (!connection) return {};
    if (logQuery) chatTrace(platform::format("QUERY: %@", {sql}));
    return querySql(*connection, sql, values, "**** PROBLEMS WHILE QUERYING GROUPS...", &groupFromStatement);
}

// The lookup and the write take the lock separately; it is the serial queue that orders queued
// calls, so a second one for the same id looks only after the first has finished. The group is
// copied into the task, and later changes by the caller do not reach the row.
void ChatGroupsDB::insertOrUpdateGroupSyncronized(const ChatGroup& group, std::function<void()> done) {
    queue_->async([this, group, done = std::move(done)] {
        const std::vector<platform::FormatArg> described = {group.groupId.value_or(""), group.name.value_or("")};
        if (getGroupById(group.groupId.value_or(""))) {
            chatTrace(platform::format("GROUP %@/%@ EXISTS. UPDATING...", described));
            updateGroup(group);
        } else {
            chatTrace(platform::format("GROUP %@/%@ IS NEW. INSERTING GROUP...", described));
            insertGroup(group);
        }
        // Runs whether or not the write succeeded, as its result is not passed on; done means the
        // attempt is over.
        if (done) done();
    });
}

// A plain insert: groupId is the primary key, so an id that already has a row makes the statement
// fail instead of replacing it. Use insertOrUpdateGroupSyncronized when the row may exist.
bool ChatGroupsDB::insertGroup(const ChatGroup& group) {
    chatTrace("**** insert query...");
    chatTrace(platform::format(">>>> Inserting group %@", {group.name.value_or("")}));
    return write(kInsertGroup,
                 {bound(group.groupId), bound(group.user), bound(group.name), bound(group.owner),
                  Value(ChatGroup::membersDictionary2String(group.members)),
                  boundSeconds(group.createdOn)},
                 "Error on insertGroup.");
}

// SQLite reports no error for an UPDATE that matches no row, so success does not prove that the
// group was stored.
bool ChatGroupsDB::updateGroup(const ChatGroup& group) {
    return write(kUpdateGroup,
                 {bound(group.name), bound(group.owner), Value(ChatGroup::membersDictionary2String(group.members)),
                  bound(group.groupId)},
                 "Error while updating group.");
}

void ChatGroupsDB::getAllGroupsSyncronizedWithCompletion(GroupsCompletion completion) {
    queue_->async([this, completion = std::move(completion)] {
        // query has released the lock by the time its result reaches completion, which may
        // therefore call back into the store. Unlike the completion of removeGroupSyncronized,
        // this one is called untested and must not be empty.
        completion(query(platform::format("%@ order by createdOn desc", {kSelectGroups}), {}));
    });
}

std::vector<ChatGroup> ChatGroupsDB::getAllGroupsForUser(const std::string& user) {
    return query(platform::format("%@ WHERE user = ? order by createdOn desc", {kSelectGroups}), {Value(user)});
}

void ChatGroupsDB::getGroupByIdSyncronized(const std::string& groupId,
                                           std::function<void(std::optional<ChatGroup>)> completion) {
    queue_->async([this, groupId, completion = std::move(completion)] { completion(getGroupById(groupId)); });
}

// Nothing is answered both when no row has this id and when no database could be opened, so it
// does not prove the group is absent. groupId being the primary key, at most one row matches.
std::optional<ChatGroup> ChatGroupsDB::getGroupById(const std::string& groupId) {
    auto groups = query(platform::format("%@ where groupId = ?", {kSelectGroups}), {Value(groupId)});
    if (groups.empty()) return std::nullopt;
    return std::move(groups.front());
}

void ChatGroupsDB::removeGroupSyncronized(const std::string& groupId, std::function<void(bool error)> completion) {
    queue_->async([this, groupId, completion = std::move(completion)] {
        const bool removed = write(kDeleteGroup, {Value(groupId)}, "Error while removing group.");
        // The flag is inverted on the way out: write answers true for success, completion gets
        // true for an error.
        if (completion) completion(!removed);
    });
}

// Positions follow kSelectGroups. The fields key, tempId and membersFull have no column and stay
// unset, so a group read here has its id in groupId but not in key. A members text of "u1,u2"
// becomes {u1: 1, u2: 1}, and a null one becomes an empty map.
ChatGroup ChatGroupsDB::groupFromStatement(const CachedStatement& statement) {
    ChatGroup group;
    group.groupId = textColumn(statement, 0);
    group.user = textColumn(statement, 1);
    group.name = textColumn(statement, 2);
    group.owner = textColumn(statement, 3);
    group.members = ChatGroup::membersString2Dictionary(textColumn(statement, 4).value_or(""));
    group.createdOn = millisecondsColumn(statement, 5);
    return group;
}

}  // namespace tandivo::chat
