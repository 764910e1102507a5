#pragma once
// The chat engine's local copy of the tenant's contacts: one SQLite file per signed-in user
// (Documents/<user>_contacts.db), kept open from createDBWithName until the next. One per Device
// (getSharedInstance). The operations named "...Syncronized"/"...Synchronized" run on the store's serial
// queue "db.sqllite" and answer there; the others run on the caller's thread. One lock keeps direct calls
// and queued work off the connection at the same time; no completion runs under it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_engine/ChatUser.h"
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

class ChatContactsDB {
public:
    using Done = std::function<void()>;
    using ContactCompletion = std::function<void(std::optional<ChatUser>)>;
    using ContactsCompletion = std::function<void(std::vector<ChatUser>)>;

    explicit ChatContactsDB(platform::Device& device);
    ~ChatContactsDB();
    ChatContactsDB(const ChatContactsDB&) = delete;
    ChatContactsDB& operator=(const ChatContactsDB&) = delete;

    // The current Device's store.
    static ChatContactsDB& getSharedInstance();

    // Log every statement (placeholders only, never values).
    bool logQuery = true;
    std::optional<std::filesystem::path> databasePath() const;

    // Closes the previous file and opens userId's, making its table when the file is new; a damaged file
    // is moved aside and a fresh one made (prepareStoreFile), one that cannot be used leaves the store
    // closed (false). An id that is not one plain path component names no file: logged, false, and the
    // store stays closed.
    bool createDBWithName(const std::string& userId);
    // Closes and removes the current file (with its log).
    void drop_database();

    // Updates the contact's row when there is one, else inserts it, in one turn of the store's queue (so in
    // the order asked among the store's other changes); then done (when given).
    void insertOrUpdateContactSyncronized(const ChatUser& contact, Done done);
    bool insertContact(const ChatUser& contact);
    bool updateContact(const ChatUser& contact);
    // Every contact, by full name descending.
    std::vector<ChatUser> getAllContacts();
    // The contact with the greatest createdon.
    std::optional<ChatUser> getMostRecentContact();
    void getContactByIdSyncronized(const std::string& contactId, ContactCompletion completion);
    void getMultipleContactsByIdsSyncronized(std::vector<std::string> contactIds, ContactsCompletion completion);
    std::optional<ChatUser> getContactById(const std::string& contactId);
    // An empty list answers an empty list without a query.
    std::vector<ChatUser> getMultipleContactsByIds(const std::vector<std::string>& contactIds);
    // Contacts whose stored full name holds text literally (ASCII letters in any case), by full name: a
    // range of an index of the names' suffixes.
    void searchContactsByFullnameSynchronized(const std::string& text, ContactsCompletion completion);
    void removeContactSynchronized(const std::string& contactId, Done done);

    static ChatUser contactFromStatement(const platform::store::CachedStatement& statement);

private:
    // Runs a write of the contact's row, then brings the contact's entries of the name index in line with it.
    bool write(const std::optional<std::string>& contactId, const std::string& sql,
               const std::vector<platform::store::Value>& values, const char* failure);
    // The name index made and filled from the kept contacts, in a file that has none yet.
    void makeNameSuffixes();
    void refreshNameSuffixes(const std::optional<std::string>& contactId);
    std::vector<ChatUser> query(const std::string& sql, const std::vector<platform::store::Value>& values, const char* failure);
    void logSql(const std::string& sql) const;

    const std::filesystem::path documents_;
    std::shared_ptr<platform::Queue> queue_;
    // Guards the connection and the path; held only around SQLite work.
    mutable platform::RankedMutex lock_;
    std::unique_ptr<platform::store::SqliteConnection> database_;
    std::optional<std::filesystem::path> databasePath_;
};

}  // namespace tandivo::chat
