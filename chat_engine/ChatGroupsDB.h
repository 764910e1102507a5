#pragma once
// The chat engine's local copy of the signed-in user's groups: one SQLite file per user
// (Documents/<user>_groups.db), opened at its first use and kept until the store moves to another file or
// drops this one (with its write-ahead log a write costs no sync). One per Device (getSharedInstance). The
// operations named "...Syncronized" run on the store's serial queue "db.groups.sqllite" and answer there;
// the others run on the caller's thread. One lock keeps direct calls and queued work apart; no completion
// runs under it.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatGroup.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/store/value.h"

namespace platform {
class Device;
class Queue;
}
namespace platform::store {
class CachedStatement;
class SqliteConnection;
}

namespace tandivo::chat {

class ChatGroupsDB {
public:
    using GroupsCompletion = std::function<void(std::vector<ChatGroup>)>;

    explicit ChatGroupsDB(platform::Device& device);
    ~ChatGroupsDB();
    ChatGroupsDB(const ChatGroupsDB&) = delete;
    ChatGroupsDB& operator=(const ChatGroupsDB&) = delete;

    static ChatGroupsDB& getSharedInstance();

    // Log every statement (placeholders only, never values).
    bool logQuery = true;
    std::optional<std::filesystem::path> databasePath() const;

    // Points the store at userId's file, making its table when the file is new; a damaged file is moved
    // aside and a fresh one made (prepareStoreFile), one that cannot be used leaves the store on no file
    // (false). An id that is not one plain path component names no file: logged, false, and the store is
    // left on no file.
    bool createDBWithName(const std::string& userId);
    void drop_database();

    // Updates the group's row when there is one, else inserts it; then done (when given).
    void insertOrUpdateGroupSyncronized(const ChatGroup& group, std::function<void()> done);
    bool insertGroup(const ChatGroup& group);
    // Leaves user and createdOn as first inserted.
    bool updateGroup(const ChatGroup& group);
    // Newest createdOn first.
    void getAllGroupsSyncronizedWithCompletion(GroupsCompletion completion);
    std::vector<ChatGroup> getAllGroupsForUser(const std::string& user);
    void getGroupByIdSyncronized(const std::string& groupId, std::function<void(std::optional<ChatGroup>)> completion);
    std::optional<ChatGroup> getGroupById(const std::string& groupId);
    // completion(true) when the row could not be removed.
    void removeGroupSyncronized(const std::string& groupId, std::function<void(bool error)> completion);

    static ChatGroup groupFromStatement(const platform::store::CachedStatement& statement);

private:
    // Under lock_: the connection to the current file, opened when there is none, or nothing (logged).
    platform::store::SqliteConnection* open();
    bool write(const std::string& sql, const std::vector<platform::store::Value>& values, const char* failure);
    std::vector<ChatGroup> query(const std::string& sql, const std::vector<platform::store::Value>& values);

    const std::filesystem::path documents_;
    std::shared_ptr<platform::Queue> queue_;
    // Guards the path and every use of the file.
    mutable platform::RankedMutex lock_;
    std::optional<std::filesystem::path> databasePath_;
    std::unique_ptr<platform::store::SqliteConnection> connection_;  // to databasePath_, once used
};

}  // namespace tandivo::chat
