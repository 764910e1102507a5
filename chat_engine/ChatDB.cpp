/*
 * Stores messages and conversations in one SQLite file per user and turns rows back into
 * ChatMessage and ChatConversation. createDBWithName has to come first: it chooses the file, has
 * it checked, makes or upgrades the tables, and brings unsent messages over from a file set aside.
 * After that, single statements go through write and query, which get the shared connection from
 * open, while batches run inside one transaction. Dates are milliseconds in the objects and
 * seconds in the tables, converted where values are bound and read. Failures are logged and
 * answered as false, zero or an empty result.
 */
#include "chat_engine/ChatDB.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "chat_engine/ChatSqlite.h"
#include "chat_engine/ChatStoreFile.h"
#include "chat_engine/ChatTrace.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/store/sqlite_connection.h"

namespace tandivo::chat {
namespace {

using platform::store::CachedStatement;
using platform::store::Value;

// The media, document and link columns are not filled by kInsertMessage, so they stay null in rows
// written here. A change to the columns has to be made in kTables too.
constexpr const char* kCreateMessages =
    "create table if not exists messages (messageId text primary key, conversationId text, text_body text, "
    "sender text, recipient text, status integer, timestamp real, type text, channel_type text, snapshot text, "
    "media integer, document integer, link integer)";
// There is no archived column here: it comes from kUpgrade, so a new file also needs upgradeSchema
// before a conversation can be inserted or selected.
constexpr const char* kCreateConversations =
    "create table if not exists conversations (conversationId text primary key, user text, sender text, "
    "sender_fullname, recipient text, recipient_fullname text, last_message_text text, convers_with text, "
    "convers_with_fullname text, is_new integer, timestamp real, status integer, channel_type text)";
// SQLite has no "if not exists" for adding a column, so this fails on a file that already has it.
// upgradeSchema logs that failure and goes on.
constexpr const char* kUpgrade = "alter table conversations add column archived integer";
// A conversation's page, its restore and its removal are ranges of the first; a member's list of
// conversations of the second. Without them each reads every message (every conversation) on the phone.
constexpr const char* kIndexes[] = {
    "create index if not exists messages_by_conversation_time on messages (conversationId, timestamp)",
    "create index if not exists conversations_by_user_time on conversations (user, archived, timestamp)"};
// The tables as kCreateMessages and kCreateConversations make them, and kUpgrade changes them.
const std::vector<ChatStoreTable> kTables{
    {"messages", {"messageId", "conversationId", "text_body", "sender", "recipient", "status", "timestamp", "type", "channel_type",
                  "snapshot", "media", "document", "link"}},
    {"conversations",
     {"conversationId", "user", "sender", "sender_fullname", "recipient", "recipient_fullname", "last_message_text",
      "convers_with", "convers_with_fullname", "is_new", "timestamp", "status", "channel_type"},
     {"archived"}}};

// The placeholders follow this column list, not the table's own order: text_body comes after
// recipient here. insertedValues must keep the same order.
constexpr const char* kInsertMessage =
    "insert into messages (messageId, conversationId, sender, recipient, text_body, status, timestamp, type, "
    "channel_type, snapshot) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Sets the status whatever the held one is, so it can lower it as well; kRaiseStatus is the
// guarded form.
constexpr const char* kUpdateStatus = "UPDATE messages SET status = ? WHERE messageId = ?";
// Mirrors ChatMessage::raisesStatus: ?3 is the status the held one must stay below.
constexpr const char* kRaiseStatus =
    "UPDATE messages SET status = ?1 WHERE messageId = ?2 AND status <> ?1 AND status < ?3 RETURNING messageId";
// The last condition leaves a row alone when it already has this time, so repeating the same dates
// rewrites nothing.
constexpr const char* kUpdateDate = "UPDATE messages SET timestamp = ?1 WHERE messageId = ?2 AND timestamp <> ?1";
constexpr const char* kUpdateStatusTextSnapshot =
    "UPDATE messages SET status = ?, snapshot = ?, text_body = ? WHERE messageId = ?";
// messageFromStatement reads these columns by position, 0 to 9. Adding one in the middle shifts
// those after it, so the two must change together.
constexpr const char* kSelectMessages =
    "select messageId, conversationId, sender, recipient, text_body, status, timestamp, type, channel_type, "
    "snapshot from messages ";
constexpr const char* kDeleteMessages = "DELETE FROM messages WHERE conversationId = ?";

constexpr const char* kInsertConversation =
    "insert into conversations (conversationId, user, sender, sender_fullname, recipient, recipient_fullname, "
    "last_message_text, convers_with, convers_with_fullname, is_new, timestamp, status, channel_type, archived) "
    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// user, convers_with and channel_type are not updated: they keep what the first insert stored.
constexpr const char* kUpdateConversation =
    "UPDATE conversations SET sender = ?, sender_fullname = ?, recipient = ?, recipient_fullname = ?, "
    "convers_with_fullname = ?, last_message_text = ?, is_new = ?, timestamp = ?, status = ?, archived = ? "
    "WHERE conversationId = ?";
// The order differs from kInsertConversation: channel_type stands at 9, before is_new, timestamp
// and status. conversationFromStatement relies on these positions, 0 to 13.
constexpr const char* kSelectConversations =
    "SELECT conversationId, user, sender, sender_fullname, recipient, recipient_fullname, last_message_text, "
    "convers_with, convers_with_fullname, channel_type, is_new, timestamp, status, archived FROM conversations ";
constexpr const char* kDeleteConversation = "DELETE FROM conversations WHERE conversationId = ?";

int64_t integerColumn(const CachedStatement& statement, int index) { return statement.integer(index); }

// The values kInsertMessage binds for message.
std::vector<Value> insertedValues(const ChatMessage& message) {
    return {bound(message.messageId), bound(message.conversationId()), bound(message.sender), bound(message.recipient),
            bound(message.text), bound(message.status), boundSeconds(message.date), bound(message.mtype),
            bound(message.channel_type), Value(message.snapshotAsJSONString())};
}

// Runs writes between BEGIN and COMMIT, so that many rows cost one commit, not one each. False (logged) when
// the transaction cannot begin, or cannot commit and is rolled back.
template <class Writes>
bool inOneTransaction(platform::store::SqliteConnection& connection, Writes&& writes) {
    if (auto error = connection.execute("BEGIN")) {
        logSqliteError(*error);
        return false;
    }
    // What happens to single rows is not seen here: the writes report and count their own
    // failures, and one failed row does not keep the others from being committed. SQLite does not
    // nest BEGIN, so the writes must not start a transaction of their own.
    writes();
    if (auto error = connection.execute("COMMIT")) {
        logSqliteError(*error);
        // A failed COMMIT can leave the transaction open. Without the rollback, the next BEGIN on
        // this connection would fail and later writes would join the unfinished one.
        if (auto undone = connection.execute("ROLLBACK")) logSqliteError(*undone);
        return false;
    }
    return true;
}

}  // namespace

ChatDB::ChatDB(platform::Device& device) : documents_(device.documentsFolder()) {}

ChatDB::~ChatDB() = default;

// The store belongs to the current Device, so the answer depends on which one is current when it
// is asked for.
ChatDB& ChatDB::getSharedInstance() { return platform::Device::current().shared<ChatDB>(); }

void ChatDB::logSql(const char* label, const std::string& sql) const {
    // The label is itself the format string and needs one %@, which the SQL replaces. Bound values
    // are not part of that text.
    if (logQuery) chatTrace(platform::format(label, {sql}));
}

// Opens the connection at first use and answers the same one afterwards. The pointer stays the
// store's property and ends when createDBWithName or drop_database resets the connection, so
// callers use it at once and do not keep it.
platform::store::SqliteConnection* ChatDB::open(const char* where) {
    platform::assertMainQueue(where);
    if (!databasePath_) {
        platform::systemLog(platform::format("%@: no chat database is open", {where}));
        return nullptr;
    }
    // When opening fails the member stays null, so the next call tries again.
    if (!connection_) connection_ = openSqlite(*databasePath_);
    return connection_.get();
}

// Answers true when the file is ready for use: found sound, or made with both tables. A refused
// name or an unusable file also clears the path, which makes later reads and writes answer empty
// or false.
bool ChatDB::createDBWithName(const std::string& userId) {
    platform::assertMainQueue("ChatDB::createDBWithName");
    // The previous file's connection goes first, whatever becomes of this one.
    connection_.reset();
    // The id becomes part of a file name: u1 gives u1_chat.db in the documents folder. An id with
    // a path separator in it would name a file somewhere else.
    if (!platform::isPlainPathComponent(userId)) {
        platform::systemLog(platform::format("No chat database for the user id \"%@\": not a plain name", {userId}));
        // Forgetting the path matters here: with the former one kept, the next write would open
        // the previous user's file.
        databasePath_.reset();
        return false;
    }
    const auto path = documents_ / platform::format("%@_chat.db", {userId});
    // Set before the file is checked, because open() below takes the path from this member. The
    // unusable case clears it again.
    databasePath_ = path;
    chatTrace(platform::format("Using chat database: %@", {path.string()}));
    std::error_code error;
    if (std::filesystem::exists(path, error)) platform::systemLog(platform::format("Database %@ already exists. Opening.", {path.string()}));
    const auto prepared = prepareStoreFile(path, kTables);
    switch (prepared.state) {
    // A sound file is upgraded at each opening, which gives an older one the archived column and
    // the indexes.
    case ChatStoreFileState::Sound: upgradeSchema(path); return true;
    case ChatStoreFileState::Unusable: databasePath_.reset(); return false;
    case ChatStoreFileState::Fresh: break;
    }
    chatTrace(platform::format("Database %@ not exists. Creating...", {path.string()}));
    auto* connection = open("ChatDB::createDBWithName");
    if (!connection) {
        platform::systemLog("Failed to open/create database");
        return false;
    }
    chatTrace("**** CREATING TABLE MESSAGES...");
    // execute answers an error or nothing, hence the negation. The second table is attempted even
    // when the first fails, and the result at the end is true for both together.
    const bool messagesMade = !connection->execute(kCreateMessages);
    platform::systemLog(messagesMade ? "Table messages successfully created." : "Failed to create table messages");
    chatTrace("**** CREATING TABLE CONVERSATIONS...");
    const bool conversationsMade = !connection->execute(kCreateConversations);
    if (conversationsMade) {
        chatTrace("Table conversations successfully created.");
        // This opens a second connection to the file while the first is open. It has to follow the
        // creation, as the column and the indexes need their tables to exist.
        upgradeSchema(path);
    } else {
        platform::systemLog("Failed to create table conversations");
    }
    // The messages go into the new table, so it must have been made. How many come back does not
    // change the answer of this method.
    if (messagesMade && prepared.aside) recoverUnsentMessages(*prepared.aside, userId);
    return messagesMade && conversationsMade;
}

void ChatDB::recoverUnsentMessages(const std::filesystem::path& aside, const std::string& userId) {
    // The cloud gives back everything else; these exist nowhere but in the file set aside. Read from a copy:
    // SQLite would play back or drop the companions kept with the file.
    std::error_code failure;
    // file_size sets the error code when it cannot read the file, so a file that is empty or
    // cannot be measured ends the recovery here.
    if (std::filesystem::file_size(aside, failure) == 0 || failure) return;
    const auto copy = documents_ / (aside.filename().string() + ".reading");
    std::filesystem::copy_file(aside, copy, std::filesystem::copy_options::overwrite_existing, failure);
    // The -wal companion holds commits that SQLite has not yet moved into the main file. Without
    // it the copy could lack the latest messages, the ones most likely to be unsent.
    std::filesystem::copy_file(aside.string() + "-wal", copy.string() + "-wal", std::filesystem::copy_options::overwrite_existing, failure);
    auto connection = platform::store::SqliteConnection::open(copy);
    // Selects messages written by this user whose status lies below kStatusSent. When the copy
    // does not open, an empty result carrying the error takes the place of the rows, so the code
    // below handles one shape.
    auto rows = connection.ok() ? queryRows(**connection.value, std::string(kSelectMessages) + "WHERE sender = ? AND status < ?",
                                            {Value(userId), bound(ChatMessage::kStatusSent)}, &messageFromStatement)
                                : SqlRows<ChatMessage>{{}, connection.error};
    // The connection is dropped before its file is deleted, so that SQLite no longer has the copy
    // open.
    connection = {};
    std::error_code ignored;
    removeSqliteFile(copy, ignored);
    // A message lacking either id could not be found again by id or by conversation, so it is not
    // carried over.
    std::erase_if(rows.records, [](const ChatMessage& message) { return !message.messageId || !message.conversationId(); });
    // No send is under way for these in the new store. Marked as failed, they do not look as if
    // they were still going out.
    for (auto& message : rows.records) message.status = ChatMessage::kStatusFailed;
    const size_t recovered = insertMessages(rows.records);
    const std::string name = aside.filename().string();
    // An error may come after some rows were read. Those rows have been inserted all the same, and
    // the count logged is of rows committed to the new store, not of rows read.
    if (rows.error) {
        platform::systemLog(platform::format("Read back %@ unsent messages from %@, then it failed (%@): a message written "
                                             "there after them and never sent is lost",
                                             {recovered, name, rows.error->text()}));
    } else if (recovered > 0) {
        platform::systemLog(platform::format("Read back %@ unsent messages from %@, to be sent again", {recovered, name}));
    }
}

void ChatDB::upgradeSchema(const std::filesystem::path& path) {
    platform::assertMainQueue("ChatDB::upgradeSchema");
    chatTrace("Upgrading schema");
    // Uses a connection of its own, closed when the method returns, so the shared one is neither
    // needed nor replaced.
    auto connection = platform::store::SqliteConnection::open(path);
    if (!connection.ok()) {
        platform::systemLog("Failed to alter table messages.");
        return;
    }
    logSql("**** QUERY:%@", kUpgrade);
    chatTrace("**** UPGRADING TABLE conversations...");
    // The column comes before the indexes because conversations_by_user_time names archived. On a
    // file upgraded earlier this statement fails and the indexes are still attempted, which is how
    // such a file gets an index it lacks.
    const auto failed = (*connection.value)->execute(kUpgrade);
    platform::systemLog(failed ? "Failed to alter table conversations" : "Table conversations successfully altered.");
    for (const char* index : kIndexes) {
        logSql("**** QUERY:%@", index);
        if (auto error = (*connection.value)->execute(index)) logSqliteError(*error);
    }
}

// Deletes the whole file, messages and conversations together. The tables are made in
// createDBWithName alone, so that has to run again before the store can hold rows.
void ChatDB::drop_database() {
    platform::assertMainQueue("ChatDB::drop_database");
    if (!databasePath_) return;
    // The connection goes before the file: one left open would keep working on the deleted file.
    connection_.reset();
    chatTrace(platform::format("**** YOU DROPPED THE CHAT ARCHIVE: %@", {databasePath_->string()}));
    std::error_code error;
    // A false answer without an error falls through both branches, so only a real failure is
    // logged as one.
    if (removeSqliteFile(*databasePath_, error)) {
        chatTrace(platform::format("**** DROPPED DATABASE %@", {databasePath_->string()}));
    } else if (error) {
        platform::systemLog(platform::format("Could not drop %@: %@", {databasePath_->string(), error.message()}));
    }
}

// Runs a single statement on the shared connection. Outside a transaction SQLite commits each such
// statement on its own, which is why the methods taking many rows use inOneTransaction instead.
// The values fill the placeholders in order.
bool ChatDB::write(const char* label, const std::string& sql, const Values& values, const char* failure) {
    auto* connection = open("ChatDB");
    if (!connection) return false;
    logSql(label, sql);
    return runSql(*connection, sql, values, failure);
}

template <class Record>
std::vector<Record> ChatDB::query(const char* label, const std::string& sql, const Values& values,
                                  const char* failure, Record (*fromStatement)(const CachedStatement&)) {
    auto* connection = open("ChatDB");
    // An empty vector stands for no rows, no open database or a failed statement alike; a caller
    // cannot tell them apart from the result.
    if (!connection) return {};
    logSql(label, sql);
    return querySql(*connection, sql, values, failure, fromStatement);
}

std::vector<ChatMessage> ChatDB::queryMessages(const char* label, const std::string& sql, const Values& values,
                                               const char* failure) {
    return query(label, sql, values, failure, &messageFromStatement);
}

std::vector<ChatConversation> ChatDB::queryConversations(const char* label, const std::string& sql,
                                                         const Values& values) {
    return query(label, sql, values, "**** ERROR: PROBLEMS WHILE QUERYING CONVERSATIONS...", &conversationFromStatement);
}

// Answers true when a row was written. False covers a missing id, a message already held and a
// database error, so it does not by itself mean failure.
bool ChatDB::insertMessageIfNotExists(const ChatMessage& message) {
    platform::assertMainQueue("ChatDB::insertMessageIfNotExists");
    const std::vector<platform::FormatArg> described = {message.messageId.value_or("(null)"),
                                                        message.text.value_or("(null)"),
                                                        message.conversationId().value_or("(null)")};
    // The table would accept a null conversation id, but no conversation's page would then find
    // the message.
    if (!message.conversationId()) {
        platform::systemLog(platform::format("ERROR: CAN'T INSERT A MESSAGE WITHOUT A CONVERSATION ID. MESSAGE ID: "
                                             "%@ MESSAGE TEXT: %@ MESSAGE CONVID: %@",
                                             described));
        return false;
    }
    if (!message.messageId) {
        platform::systemLog(platform::format(
            "ERROR: CAN'T INSERT A MESSAGE WITHOUT THE ID. MESSAGE ID: %@ MESSAGE TEXT: %@ MESSAGE CONVID: %@", described));
        return false;
    }
    // Lookup and insert are two statements, which the main queue keeps together. Should the lookup
    // fail and answer nothing, the primary key still refuses a second row with the same id.
    if (getMessageById(*message.messageId)) {
        chatTrace("Present. Not inserting.");
        return false;
    }
    return insertMessage(message);
}

// Does not look for a held message first: a duplicate id fails on the primary key, is logged and
// answers false.
bool ChatDB::insertMessage(const ChatMessage& message) {
    return write("**** QUERY:%@", kInsertMessage, insertedValues(message), "Insert message, database error");
}

size_t ChatDB::insertMessages(const std::vector<ChatMessage>& messages) {
    platform::assertMainQueue("ChatDB::insertMessages");
    // Nothing to write means no BEGIN and COMMIT either, and no need for an open database.
    if (messages.empty()) return 0;
    auto* connection = open("ChatDB");
    if (!connection) return 0;
    logSql("**** QUERY:%@", kInsertMessage);
    size_t inserted = 0;
    const bool committed = inOneTransaction(*connection, [&] {
        for (const auto& message : messages) {
            // A row that fails, such as one whose id is already held, is not counted and does not
            // stop the rest: 10 messages of which 2 are held give 8.
            if (runSql(*connection, kInsertMessage, insertedValues(message), "Insert message, database error")) ++inserted;
        }
    });
    // After a rollback none of the counted rows exist, so the count is dropped.
    return committed ? inserted : 0;
}

bool ChatDB::updateMessage(const std::string& messageId, int32_t status) {
    return write("**** QUERY:%@", kUpdateStatus, {bound(status), Value(messageId)},
                 "Update message status/imageURL, database error");
}

// Answers the ids whose status really changed, so a caller can act on those alone. Receipts that
// arrive late or twice leave no trace in the result.
std::vector<std::string> ChatDB::raiseMessageStatuses(const std::vector<std::pair<std::string, int32_t>>& raises) {
    platform::assertMainQueue("ChatDB::raiseMessageStatuses");
    std::vector<std::string> raised;
    if (raises.empty()) return raised;
    auto* connection = open("ChatDB");
    if (!connection) return raised;
    logSql("**** QUERY:%@", kRaiseStatus);
    // One transaction for a whole catch-up: a thousand receipts cost one commit, not a thousand.
    const auto readId = [](const CachedStatement& statement) { return textColumn(statement, 0).value_or(""); };
    const bool committed = inOneTransaction(*connection, [&] {
        for (const auto& [messageId, status] : raises) {
            // An ordinary status must be higher than the held one: a raise to 3 changes a held 1
            // or 2 and leaves 3 or 4. Failure has its own bound, since it may replace anything
            // below sent but must not undo a message that was sent. One already marked failed is
            // passed over by the statement's first test.
            const int64_t below = status == ChatMessage::kStatusFailed ? ChatMessage::kStatusSent : status;
            // RETURNING yields the id only when the update touched a row, so ids holds one entry
            // or none. The plus sign turns the lambda into a plain function pointer, the form
            // querySql takes.
            auto ids = querySql(*connection, kRaiseStatus, {bound(status), Value(messageId), bound(below)},
                                "Raise message status, database error", +readId);
            raised.insert(raised.end(), ids.begin(), ids.end());
        }
    });
    // The ids were gathered before the commit. Once it fails those statuses are rolled back, and
    // reporting them would announce changes the store does not have.
    if (!committed) return {};
    return raised;
}

void ChatDB::updateMessageDates(const std::vector<std::pair<std::string, int64_t>>& dates) {
    platform::assertMainQueue("ChatDB::updateMessageDates");
    if (dates.empty()) return;
    auto* connection = open("ChatDB");
    if (!connection) return;
    logSql("**** QUERY:%@", kUpdateDate);
    // The result is not passed on: a failure is logged, and the messages keep the dates they had.
    inOneTransaction(*connection, [&] {
        for (const auto& [messageId, date] : dates) {
            runSql(*connection, kUpdateDate, {boundSeconds(date), Value(messageId)}, "Update message date, database error");
        }
    });
}

bool ChatDB::updateMessage(const std::string& messageId, int32_t status, const std::string& text,
                           const std::string& snapshotAsJSONString) {
    if (logQuery) chatTrace(platform::format("snapshot: %@", {snapshotAsJSONString}));
    // The snapshot is bound before the text, unlike in the parameter list. Both are strings, so a
    // swap would compile and put each in the other's column.
    return write("**** QUERY:%@", kUpdateStatusTextSnapshot,
                 {bound(status), Value(snapshotAsJSONString), Value(text), Value(messageId)},
                 "Update message status/imageURL, database error");
}

// Pages from the newest message back: start is how many to skip and count how many to take, so 40
// and 20 give the 41st to the 60th newest.
std::vector<ChatMessage> ChatDB::getAllMessagesForConversation(const std::string& conversationId, int32_t start,
                                                               int32_t count) {
    return queryMessages("querySQL: %@",
                         std::string(kSelectMessages) + "WHERE conversationId = ? order by timestamp desc limit ?,?",
                         {Value(conversationId), bound(start), bound(count)},
                         "getAllMessagesForConversation. **** PROBLEMS WHILE QUERYING MESSAGES...");
}

std::vector<ChatMessage> ChatDB::getAllMessagesForConversation(const std::string& conversationId) {
    // SQLite takes a negative limit as no limit, so -1 reads the whole conversation.
    return getAllMessagesForConversation(conversationId, 0, -1);
}

// The date is inclusive and the rows come newest first: with messages at 100, 200 and 300, asking
// until 200 gives 200 and then 100. A caller paging on from the oldest one it holds gets that
// message again.
std::vector<ChatMessage> ChatDB::getMessagesForConversationUntil(const std::string& conversationId, int64_t date,
                                                                 int32_t count) {
    return queryMessages("querySQL: %@",
                         std::string(kSelectMessages) +
                             "WHERE conversationId = ? and timestamp <= ? order by timestamp desc limit ?",
                         {Value(conversationId), boundSeconds(date), bound(count)},
                         "getMessagesForConversationUntil. **** PROBLEMS WHILE QUERYING MESSAGES...");
}

// Despite the name it reads at most the 40 newest messages, across the conversations of the file.
std::vector<ChatMessage> ChatDB::getAllMessages() {
    return queryMessages("**** QUERY:%@", std::string(kSelectMessages) + "order by timestamp desc limit 40", {},
                         "**** getAllMessages. PROBLEMS WHILE QUERYING MESSAGES...");
}

std::optional<ChatMessage> ChatDB::getMessageById(const std::string& messageId) {
    // messageId is the primary key, so at most one row comes back.
    auto found = queryMessages("QUERY:%@", std::string(kSelectMessages) + "where messageId = ?", {Value(messageId)},
                               "**** getMessageById. PROBLEMS WHILE QUERYING MESSAGES...");
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Deletes the messages alone; the conversation's own row is removeConversation's to delete.
bool ChatDB::removeAllMessagesForConversation(const std::string& conversationId) {
    return write("**** QUERY:%@", kDeleteMessages, {Value(conversationId)}, "Error on removeConversation.");
}

// Decides by a lookup whether to insert or update. The update leaves some columns as first stored,
// so a changed user, conversWith or channel_type does not reach a row that already exists.
bool ChatDB::insertOrUpdateConversation(const ChatConversation& conversation) {
    platform::assertMainQueue("ChatDB::insertOrUpdateConversation");
    if (!conversation.conversationId) {
        platform::systemLog("Error on insertConversation.");
        platform::systemLog("A conversation without id is not stored");
        return false;
    }
    if (getConversationById(*conversation.conversationId)) return updateConversation(conversation);
    return insertConversation(conversation);
}

bool ChatDB::insertConversation(const ChatConversation& c) {
    const bool inserted =
        write("**** QUERY:%@", kInsertConversation,
              {bound(c.conversationId), bound(c.user), bound(c.sender), bound(c.senderFullname), bound(c.recipient),
               bound(c.recipientFullname), bound(c.last_message_text), bound(c.conversWith),
               bound(c.conversWith_fullname), bound(c.is_new ? 1 : 0), boundSeconds(c.date), bound(c.status),
               bound(c.channel_type), bound(c.archived ? 1 : 0)},
              "Error on insertConversation.");
    if (inserted) chatTrace("Conversation successfully inserted.");
    return inserted;
}

bool ChatDB::updateConversation(const ChatConversation& c) {
    // The id comes last because its placeholder is in the WHERE clause, after those of the columns
    // being set.
    return write("**** QUERY:%@", kUpdateConversation,
                 {bound(c.sender), bound(c.senderFullname), bound(c.recipient), bound(c.recipientFullname),
                  bound(c.conversWith_fullname), bound(c.last_message_text), bound(c.is_new ? 1 : 0),
                  boundSeconds(c.date), bound(c.status), bound(c.archived ? 1 : 0), bound(c.conversationId)},
                 "Error while updating conversation.");
}

// Does not filter by user or by the archived flag, unlike the method below.
std::vector<ChatConversation> ChatDB::getAllConversations() {
    return queryConversations("*** QUERY: %@", std::string(kSelectConversations) + "order by timestamp desc", {});
}

std::vector<ChatConversation> ChatDB::getAllConversationsForUser(const std::string& user, bool archived,
                                                                 int32_t limit) {
    // The two filters and the order match the index on user, archived and timestamp, so SQLite can
    // read the rows already sorted.
    std::string sql = std::string(kSelectConversations) + "WHERE user = ? and archived = ? order by timestamp desc";
    Values values = {Value(user), bound(archived ? 1 : 0)};
    // 0 means no limit here, whereas "limit 0" in SQL would give no rows, so the clause is added
    // only for another value.
    if (limit != 0) {
        sql += " limit ?";
        values.push_back(bound(limit));
    }
    return queryConversations("getAllConversationsForUser.QUERY: %@", sql, values);
}

std::optional<ChatConversation> ChatDB::getConversationById(const std::string& conversationId) {
    auto found = queryConversations("*** QUERY: %@", std::string(kSelectConversations) + "where conversationId = ?",
                                    {Value(conversationId)});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// The conversation's messages stay in their table until removeAllMessagesForConversation is
// called.
bool ChatDB::removeConversation(const std::string& conversationId) {
    return write("**** QUERY:%@", kDeleteConversation, {Value(conversationId)}, "Error on removeConversation.");
}

// Rebuilds a message from two sources: the columns, read by their position in kSelectMessages, and
// the JSON text in the last one, which holds fields that have no column.
ChatMessage ChatDB::messageFromStatement(const CachedStatement& statement) {
    ChatMessage message;
    message.messageId = textColumn(statement, 0);
    message.setConversationId(textColumn(statement, 1));
    message.sender = textColumn(statement, 2);
    message.recipient = textColumn(statement, 3);
    message.text = textColumn(statement, 4);
    // SQLite integers have 64 bits and the field has 32. Clamping turns 5000000000 into
    // 2147483647, where a plain cast would wrap to an unrelated status.
    message.status = clampToInt32(integerColumn(statement, 5));
    // The column holds seconds as a real number, so 1.5 in the table becomes 1500 here.
    message.date = millisecondsColumn(statement, 6);
    message.mtype = textColumn(statement, 7);
    message.channel_type = textColumn(statement, 8);
    // No column stands behind this flag: a message read from the store has it set whatever was
    // written.
    message.archived = true;
    message.metadata.reset();
    const Text snapshotText = textColumn(statement, 9);
    const nlohmann::json snapshot =
        snapshotText ? platform::parseBoundedJson(*snapshotText) : nlohmann::json();
    // Without a snapshot, or with text that is not a JSON object, the fields below stay unset and
    // the message is still returned with what the columns gave.
    if (snapshot.is_object()) {
        message.subtype = textValue(snapshot, "subtype");
        message.senderFullname = textValue(snapshot, "sender_fullname");
        message.recipientFullName = textValue(snapshot, "recipient_fullname");
        message.lang = textValue(snapshot, "language");
        message.attributes = objectValue(snapshot, "attributes");
        // Looked up only when present: indexing a const JSON object with a key it lacks is not
        // allowed.
        if (snapshot.contains("metadata")) message.metadata = ChatMessageMetadata::fromDictionaryFactory(snapshot["metadata"]);
    }
    return message;
}

ChatConversation ChatDB::conversationFromStatement(const CachedStatement& statement) {
    ChatConversation conversation;
    conversation.conversationId = textColumn(statement, 0);
    conversation.user = textColumn(statement, 1);
    conversation.sender = textColumn(statement, 2);
    conversation.senderFullname = textColumn(statement, 3);
    conversation.recipient = textColumn(statement, 4);
    conversation.recipientFullname = textColumn(statement, 5);
    conversation.last_message_text = textColumn(statement, 6);
    conversation.conversWith = textColumn(statement, 7);
    conversation.conversWith_fullname = textColumn(statement, 8);
    // From here on the positions follow the SELECT and not the insert: 9 is the channel type,
    // followed by the unread mark, the time and the status.
    conversation.channel_type = textColumn(statement, 9);
    conversation.is_new = integerColumn(statement, 10) != 0;
    conversation.date = millisecondsColumn(statement, 11);
    conversation.status = clampToInt32(integerColumn(statement, 12));
    conversation.archived = integerColumn(statement, 13) != 0;
    return conversation;
}

}  // namespace tandivo::chat
