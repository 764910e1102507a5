#pragma once
// The chat engine's store of messages and conversations: one SQLite file per signed-in user
// (Documents/<user>_chat.db) with a messages and a conversations table. Every operation runs one statement
// with every id and value bound. The connection to the file is opened at its first use and kept until the
// store moves to another file or drops this one: with its write-ahead log a write that returned survives a
// killed process and costs no sync (a connection per operation would fold the log in, and sync, at every
// close). One per Device (getSharedInstance); called on the Device's main queue only. Failures are logged
// and answer false, nothing or an empty list.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat_engine/ChatConversation.h"
#include "chat_engine/ChatMessage.h"
#include "platform/foundation/error.h"
#include "platform/store/value.h"

namespace platform {
class Device;
}
namespace platform::store {
class CachedStatement;
class SqliteConnection;
}

namespace tandivo::chat {

class ChatDB {
public:
    // A conversation restores this many of its newest messages; the archived list at most this many rows.
    static constexpr int32_t kRestoredMessages = 40;
    static constexpr int32_t kRestoredArchivedConversations = 150;

    explicit ChatDB(platform::Device& device);
    ~ChatDB();
    ChatDB(const ChatDB&) = delete;
    ChatDB& operator=(const ChatDB&) = delete;

    // The current Device's store.
    static ChatDB& getSharedInstance();

    // Log every statement (placeholders only, never values) and every error.
    bool logQuery = true;
    const std::optional<std::filesystem::path>& databasePath() const { return databasePath_; }

    // Points the store at userId's file and makes sure its tables exist: true when the file could be
    // opened and, for a new file, both tables were made. An existing file that is damaged is moved aside
    // and a fresh one made in its place (prepareStoreFile), which the cloud fills again; the member's
    // messages that never reached the cloud are read back from the file set aside, as failed, for the
    // member to send again. An id that is not one plain path
    // component names no file: logged, false, and the store is left on no file.
    bool createDBWithName(const std::string& userId);
    // Adds the archived column to the conversations table (on a file that has it the failure is only
    // logged) and the indexes the store's reads and removals go through (on old files too).
    void upgradeSchema(const std::filesystem::path& path);
    // Removes the current file (with its log).
    void drop_database();

    // ---- messages ----
    // Inserts a message that has an id and a conversation id and is not stored yet.
    bool insertMessageIfNotExists(const ChatMessage& message);
    bool insertMessage(const ChatMessage& message);
    // Inserts each message as insertMessage does, all in one transaction; answers how many went in (none when
    // the transaction fails, logged).
    size_t insertMessages(const std::vector<ChatMessage>& messages);
    bool updateMessage(const std::string& messageId, int32_t status);
    // Each stored message of raises (id, status) takes its status where ChatMessage::raisesStatus allows,
    // all in one transaction; answers the ids that changed (none when the store fails, logged).
    std::vector<std::string> raiseMessageStatuses(const std::vector<std::pair<std::string, int32_t>>& raises);
    bool updateMessage(const std::string& messageId, int32_t status, const std::string& text,
                       const std::string& snapshotAsJSONString);
    // Each stored message of dates (id, time in milliseconds) takes that time, all in one transaction (a
    // failure is logged).
    void updateMessageDates(const std::vector<std::pair<std::string, int64_t>>& dates);
    // Newest first, skipping start rows, at most count rows (-1: all).
    std::vector<ChatMessage> getAllMessagesForConversation(const std::string& conversationId, int32_t start,
                                                           int32_t count);
    std::vector<ChatMessage> getAllMessagesForConversation(const std::string& conversationId);
    // Newest first, at most count of the conversation's messages timed at or before date.
    std::vector<ChatMessage> getMessagesForConversationUntil(const std::string& conversationId, int64_t date,
                                                             int32_t count);
    // The 40 newest messages of every conversation.
    std::vector<ChatMessage> getAllMessages();
    std::optional<ChatMessage> getMessageById(const std::string& messageId);
    bool removeAllMessagesForConversation(const std::string& conversationId);

    // ---- conversations ----
    // Updates the row of the conversation's id when there is one, else inserts it.
    bool insertOrUpdateConversation(const ChatConversation& conversation);
    bool insertConversation(const ChatConversation& conversation);
    // Leaves user, convers_with and channel_type as first inserted.
    bool updateConversation(const ChatConversation& conversation);
    std::vector<ChatConversation> getAllConversations();
    // user's conversations with that archived flag, newest first; limit 0: all of them.
    std::vector<ChatConversation> getAllConversationsForUser(const std::string& user, bool archived, int32_t limit);
    std::optional<ChatConversation> getConversationById(const std::string& conversationId);
    bool removeConversation(const std::string& conversationId);

private:
    using Values = std::vector<platform::store::Value>;
    // The connection to the current file, opened when there is none, or nothing (logged).
    platform::store::SqliteConnection* open(const char* where);
    // Runs sql with values bound; true when it completes.
    bool write(const char* where, const std::string& sql, const Values& values, const char* failure);
    // The records of sql's rows, read by fromStatement.
    template <class Record>
    std::vector<Record> query(const char* label, const std::string& sql, const Values& values, const char* failure,
                              Record (*fromStatement)(const platform::store::CachedStatement&));
    std::vector<ChatMessage> queryMessages(const char* where, const std::string& sql,
                                           const Values& values, const char* failure);
    std::vector<ChatConversation> queryConversations(const char* where, const std::string& sql,
                                                     const Values& values);
    void logSql(const char* label, const std::string& sql) const;
    // Copies userId's messages that never reached the cloud from a damaged file set aside into the current
    // one, as failed; says in the log what it could not read back.
    void recoverUnsentMessages(const std::filesystem::path& aside, const std::string& userId);
    static ChatMessage messageFromStatement(const platform::store::CachedStatement& statement);
    static ChatConversation conversationFromStatement(const platform::store::CachedStatement& statement);

    const std::filesystem::path documents_;
    std::optional<std::filesystem::path> databasePath_;
    std::unique_ptr<platform::store::SqliteConnection> connection_;  // to databasePath_, once used
};

}  // namespace tandivo::chat
