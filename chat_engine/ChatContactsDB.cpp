/*
 * Stores a user's contacts in SQLite, beside an index of name suffixes that answers searches
 * inside names. Writes go through write(), which changes the contact's row and then rebuilds that
 * contact's suffixes; reads go through query(), which turns rows into ChatUser values. Both hold
 * lock_ for the length of their SQLite work, and the suffix helpers rely on their caller holding
 * it. The queued operations run these same paths on a serial queue, so a lookup and the change
 * that depends on it stay together. Until createDBWithName has succeeded, writes answer false and
 * reads come back empty.
 */
#include "chat_engine/ChatContactsDB.h"

#include <mutex>
#include <optional>
#include <string>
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
#include "platform/store/sqlite_connection.h"

namespace tandivo::chat {
namespace {

using platform::store::CachedStatement;
using platform::store::Value;

constexpr const char* kCreateContacts =
    "create table if not exists contacts (contactId text primary key, firstname text, lastname text, fullname text, "
    "email text, imageurl text, createdon real)";
// The table as kCreateContacts makes it.
const ChatStoreTable kContactsTable{"contacts", {"contactId", "firstname", "lastname", "fullname", "email", "imageurl", "createdon"}};
// insertContact lists its values in this column order; the two must change together.
constexpr const char* kInsertContact =
    "insert into contacts (contactId, firstname, lastname, fullname, email, imageurl, createdon) values (?, ?, ?, ?, "
    "?, ?, ?)";
// The id's placeholder comes last here, unlike in the insert, so updateContact binds the id after
// the other values.
constexpr const char* kUpdateContact =
    "UPDATE contacts SET firstname = ?, lastname = ?, fullname = ?, email = ?, imageurl = ?, createdon = ? WHERE "
    "contactId = ?";
// contactFromStatement reads these columns by position, so their order is part of its contract.
// Callers append their own WHERE, ORDER BY and LIMIT clauses.
constexpr const char* kSelectContacts =
    "SELECT contactId, firstname, lastname, fullname, email, imageurl, createdon FROM contacts ";
constexpr const char* kDeleteContact = "DELETE FROM contacts WHERE contactId = ?";
constexpr const char* kQueryFailure = "**** PROBLEMS WHILE QUERYING CONTACTS...";

// The search's index: every suffix of each contact's full name, from each character on, in lower case as
// LIKE compares (ASCII letters folded, every other character as it is). A name holds the text where one of
// its suffixes begins with it, so a search is a range of suffixes however many contacts are kept. Files of
// builds without it get it at their first open, filled from the contacts they keep.
constexpr const char* kNameSuffixesTable = "contact_name_suffixes";
// Without a rowid the rows themselves are kept sorted by (suffix, contactId), so a search reads
// one stretch of them and finds the ids there. The second index serves the delete by contactId,
// which would otherwise have to scan every suffix.
constexpr const char* kCreateNameSuffixes[] = {
    "create table contact_name_suffixes (suffix text not null, contactId text not null, "
    "primary key (suffix, contactId)) without rowid",
    "create index contact_name_suffixes_by_contact on contact_name_suffixes (contactId)"};
// The suffixes of the contacts' stored names (those a WHERE clause put in for %@ names), put in the index.
constexpr const char* kFillNameSuffixes =
    "with recursive suffixes(contactId, rest) as ("
    "select contactId, lower(fullname) from contacts %@ "
    "union all select contactId, substr(rest, 2) from suffixes where length(rest) > 1) "
    "insert or ignore into contact_name_suffixes (suffix, contactId) "
    "select rest, contactId from suffixes where length(rest) > 0";
constexpr const char* kDeleteNameSuffixes = "DELETE FROM contact_name_suffixes WHERE contactId = ?";
constexpr const char* kIndexFailure = "Error while indexing contact names.";
constexpr const char* kSearchFailure = "**** PROBLEMS WHILE SEARCHING CONTACTS...";

// text in lower case as SQLite's lower() makes it: ASCII letters only.
std::string asciiLower(const std::string& text) {
    std::string lower = text;
    for (char& c : lower) {
        // Folding more than A to Z here would break searches: the stored suffixes went through
        // SQLite's lower(), so a search text with "É" has to keep it to match.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The least text after every text that starts with prefix, in SQLite's byte order; none when every text
// starts with it (the empty prefix) or no text follows them all (a prefix of bytes 0xFF only).
std::optional<std::string> afterEveryTextStartingWith(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
    if (prefix.empty()) return std::nullopt;
    // The last byte can't be 0xFF here, so adding one never wraps. "ann" gives "ano", and "ab"
    // followed by 0xFF first loses that byte and then gives "ac".
    prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    return prefix;
}


}  // namespace

// Opens no file: the connection stays null until createDBWithName sets it.
ChatContactsDB::ChatContactsDB(platform::Device& device)
    : documents_(device.documentsFolder()),
      queue_(device.world().makeSerialQueue("db.sqllite")),
      lock_(platform::lock_rank::kLeaf, "ChatContactsDB") {}

// Defined here because the header only forward-declares SqliteConnection, and the unique_ptr needs
// the complete type to destroy it.
ChatContactsDB::~ChatContactsDB() = default;

ChatContactsDB& ChatContactsDB::getSharedInstance() { return platform::Device::current().shared<ChatContactsDB>(); }

// Answers a copy made under the lock, since createDBWithName or drop_database may replace the path
// on another thread. Empty while no file is open.
std::optional<std::filesystem::path> ChatContactsDB::databasePath() const {
    std::lock_guard guard(lock_);
    return databasePath_;
}

void ChatContactsDB::logSql(const std::string& sql) const {
    if (logQuery) chatTrace(platform::format("**** QUERY:%@", {sql}));
}

// Holds the lock through the whole switch, so queued work waits and then meets either the new
// connection or none. The members are set only once the file is open and has its table; each
// earlier return leaves the store closed.
bool ChatContactsDB::createDBWithName(const std::string& userId) {
    std::lock_guard guard(lock_);
    // The previous user's connection goes first, whatever becomes of this one.
    database_.reset();
    databasePath_.reset();
    // The id becomes part of a file name: "u1" gives u1_contacts.db, while an id with a path
    // separator could lead out of the documents folder.
    if (!platform::isPlainPathComponent(userId)) {
        platform::systemLog(platform::format("No contacts database for the user id \"%@\": not a plain name", {userId}));
        return false;
    }
    const auto path = documents_ / platform::format("%@_contacts.db", {userId});
    chatTrace(platform::format("Using contacts database: %@", {path.string()}));
    const auto state = prepareStoreFile(path, {kContactsTable}).state;
    if (state == ChatStoreFileState::Unusable) return false;
    // Sound means that the file already has its contacts table. Any other usable state leads to a
    // new file, whose table is created below.
    const bool exists = state == ChatStoreFileState::Sound;
    chatTrace(platform::format(exists ? "Database %@ already exists. Opening." : "Database %@ not exists. Creating...",
                                         {path.string()}));
    auto connection = platform::store::SqliteConnection::open(path);
    if (!connection.ok()) {
        platform::systemLog(exists ? "Failed to open database." : "Failed to open/create database");
        logSqliteError(*connection.error);
        return false;
    }
    useWriteAheadLog(**connection.value);
    if (!exists) {
        if (logQuery) chatTrace("**** CREATING TABLE CONTACTS...");
        // execute answers an error or nothing. Returning here also closes the connection, which is
        // still a local.
        if (auto failed = (*connection.value)->execute(kCreateContacts)) {
            platform::systemLog(platform::format("Failed to create table contacts. ERROR: %@", {failed->description}));
            return false;
        }
        chatTrace("Table contacts successfully created.");
    }
    database_ = std::move(*connection.value);
    databasePath_ = path;
    // Has to follow the move, because it works on database_. It reports no result: a failure to
    // build the index is logged at most, and the contacts still open.
    makeNameSuffixes();
    return true;
}

// Expects database_ to be set and lock_ to be held, as in createDBWithName. An index table that is
// already there is left as it is, since write() keeps it in step with the rows.
void ChatContactsDB::makeNameSuffixes() {
    auto found = database_->prepare("select 1 from sqlite_master where type = 'table' and name = ?");
    if (!found.ok() || found.value->bind({Value(kNameSuffixesTable)})) return;
    const auto present = found.value->step();
    // step answers whether there was a row, so a true value means that the table exists.
    if (!present.ok() || *present.value) return;
    for (const char* sql : kCreateNameSuffixes) {
        logSql(sql);
        if (auto failed = database_->execute(sql)) return logSqliteError(*failed);
    }
    // With no WHERE clause the fill covers every stored contact; in a new file it adds nothing.
    const std::string fill = platform::format(kFillNameSuffixes, {""});
    logSql(fill);
    runSql(*database_, fill, {}, kIndexFailure);
}

// Deletes the contact's old suffixes, then derives new ones from the stored row; the other order
// would delete what was just added. A rename from "Ann" to "Bo" removes "ann", "nn" and "n" and
// adds "bo" and "o". After a removal the fill finds no row, so only the delete has an effect. An
// unset or empty full name yields no suffixes.
void ChatContactsDB::refreshNameSuffixes(const std::optional<std::string>& contactId) {
    const std::string fill = platform::format(kFillNameSuffixes, {"where contactId = ?"});
    logSql(kDeleteNameSuffixes);
    runSql(*database_, kDeleteNameSuffixes, {bound(contactId)}, kIndexFailure);
    logSql(fill);
    runSql(*database_, fill, {bound(contactId)}, kIndexFailure);
}

void ChatContactsDB::drop_database() {
    std::lock_guard guard(lock_);
    if (!databasePath_) return;
    // The connection is closed before its file is removed.
    database_.reset();
    chatTrace(platform::format("DROPPING ARCHIVE: %@", {databasePath_->string()}));
    std::error_code error;
    removeSqliteFile(*databasePath_, error);
    if (error) platform::systemLog(platform::format("Could not drop %@: %@", {databasePath_->string(), error.message()}));
    // Forgotten even when the removal failed, so a second call does nothing.
    databasePath_.reset();
}

// The result tells of the row's own statement only; a failed refresh of the index doesn't change
// it. contactId has to name the row that sql changes, or the suffixes of another contact are
// rebuilt.
bool ChatContactsDB::write(const std::optional<std::string>& contactId, const std::string& sql, const SqlValues& values,
                           const char* failure) {
    std::lock_guard guard(lock_);
    if (!database_) {
        platform::systemLog("No contacts database is open");
        return false;
    }
    logSql(sql);
    const bool written = runSql(*database_, sql, values, failure);
    // The index follows the row as it is stored now, whether or not this write took.
    refreshNameSuffixes(contactId);
    return written;
}

// An empty answer can mean no match or no open database; only the log tells them apart. The rows
// are copied into ChatUser values under the lock, so callers can hand them to completions after it
// is released.
std::vector<ChatUser> ChatContactsDB::query(const std::string& sql, const SqlValues& values, const char* failure) {
    std::lock_guard guard(lock_);
    if (!database_) {
        platform::systemLog("No contacts database is open");
        return {};
    }
    logSql(sql);
    return querySql(*database_, sql, values, failure, &contactFromStatement);
}

void ChatContactsDB::insertOrUpdateContactSyncronized(const ChatUser& contact, Done done) {
    // Looked up in the same turn of the queue: a lookup queued behind it would run after a removal queued
    // meanwhile, and add again a contact removed after this change.
    queue_->async([this, contact, done = std::move(done)] {
        // An UPDATE for an id that isn't stored changes no row, so the choice has to be made
        // first. getContactById and the write each take the lock in turn, not one inside the
        // other.
        if (getContactById(contact.userId.value_or(""))) updateContact(contact);
        else insertContact(contact);
        // Runs whether or not the write succeeded, so it signals that the attempt is over, not
        // that the contact is stored.
        if (done) done();
    });
}

// contactId is the primary key, so inserting an id that is already stored fails;
// insertOrUpdateContactSyncronized checks for that first.
bool ChatContactsDB::insertContact(const ChatUser& contact) {
    chatTrace(platform::format("Insert contact %@", {contact.fullname()}));
    return write(contact.userId, kInsertContact,
                 {bound(contact.userId), Value(contact.firstname), Value(contact.lastname), Value(contact.fullname()),
                  bound(contact.email), Value(contact.imageurl), Value(contact.createdon)},
                 "Error on insertContact.");
}

bool ChatContactsDB::updateContact(const ChatUser& contact) {
    chatTrace(platform::format("Update contact %@", {contact.fullname()}));
    const bool updated = write(contact.userId, kUpdateContact,
                               {Value(contact.firstname), Value(contact.lastname), Value(contact.fullname()),
                                bound(contact.email), Value(contact.imageurl), Value(contact.createdon),
                                bound(contact.userId)},
                               "Error while updating contact.");
    if (updated) chatTrace("Contact successfully updated.");
    return updated;
}

// The column has the default binary collation, so names compare by bytes: in this descending order
// "adam" comes before "Zoe".
std::vector<ChatUser> ChatContactsDB::getAllContacts() {
    return query(platform::format("%@ order by fullname desc", {kSelectContacts}), {}, kQueryFailure);
}

std::optional<ChatUser> ChatContactsDB::getMostRecentContact() {
    // SQLite sorts nulls as the smallest values, so a row without createdon comes first only when
    // no row has one.
    auto contacts = query(platform::format("%@ order by createdon desc LIMIT 1", {kSelectContacts}), {}, kQueryFailure);
    if (contacts.empty()) return std::nullopt;
    return std::move(contacts.front());
}

void ChatContactsDB::getContactByIdSyncronized(const std::string& contactId, ContactCompletion completion) {
    // Being on the serial queue, the lookup sees every change queued before it.
    queue_->async([this, contactId, completion = std::move(completion)] { completion(getContactById(contactId)); });
}

void ChatContactsDB::getMultipleContactsByIdsSyncronized(std::vector<std::string> contactIds,
                                                         ContactsCompletion completion) {
    queue_->async([this, contactIds = std::move(contactIds), completion = std::move(completion)] {
        completion(getMultipleContactsByIds(contactIds));
    });
}

std::optional<ChatUser> ChatContactsDB::getContactById(const std::string& contactId) {
    // The id is the primary key, so there is at most one row.
    auto contacts = query(platform::format("%@ where contactId = ?", {kSelectContacts}), {Value(contactId)}, kQueryFailure);
    if (contacts.empty()) return std::nullopt;
    return std::move(contacts.front());
}

// The answer follows the table, not the list: unknown ids are left out, a repeated id gives its
// contact once, and the order is unspecified.
std::vector<ChatUser> ChatContactsDB::getMultipleContactsByIds(const std::vector<std::string>& contactIds) {
    if (contactIds.empty()) return {};
    std::string placeholders;
    SqlValues values;
    for (const auto& id : contactIds) {
        // Three ids give "?, ?, ?"; the ids themselves are bound as values and never become part
        // of the SQL text.
        placeholders += placeholders.empty() ? "?" : ", ?";
        values.emplace_back(id);
    }
    chatTrace(platform::format("Searching multiple contacts by ids: %@", {placeholders}));
    return query(platform::format("%@ where contactId in (%@)", {kSelectContacts, placeholders}), values, kQueryFailure);
}

// Looks for suffixes from the folded text up to the least text after all its continuations. "An"
// gives the range from "an" to before "ao", where "Joanna" is found through its suffix "anna". As
// this is no LIKE pattern, "%" and "_" stand for themselves.
void ChatContactsDB::searchContactsByFullnameSynchronized(const std::string& text, ContactsCompletion completion) {
    queue_->async([this, text, completion = std::move(completion)] {
        const std::string from = asciiLower(text);
        const auto to = afterEveryTextStartingWith(from);
        // With no upper bound, as for an empty text, the index isn't used and every contact with a
        // stored full name is answered.
        if (!to) {
            completion(query(platform::format("%@ WHERE fullname IS NOT NULL ORDER BY fullname, contactId", {kSelectContacts}),
                             {}, kSearchFailure));
            return;
        }
        // IN gives a contact once even when several of its suffixes match, as "anna" and "a" of
        // "Anna" do for "a".
        completion(query(platform::format("%@ WHERE contactId IN (SELECT contactId FROM contact_name_suffixes "
                                          "WHERE suffix >= ? AND suffix < ?) ORDER BY fullname, contactId",
                                          {kSelectContacts}),
                         {Value(from), Value(*to)}, kSearchFailure));
    });
}

void ChatContactsDB::removeContactSynchronized(const std::string& contactId, Done done) {
    queue_->async([this, contactId, done = std::move(done)] {
        // The refresh inside write() then clears the contact's suffixes, as its row is gone.
        write(contactId, kDeleteContact, {Value(contactId)}, "Error while removing contact.");
        if (done) done();
    });
}

// Reads the columns in the order of kSelectContacts. A null id, full name or email stays unset,
// while a null first name, last name or image address becomes an empty text.
ChatUser ChatContactsDB::contactFromStatement(const CachedStatement& statement) {
    ChatUser contact;
    contact.userId = textColumn(statement, 0);
    contact.firstname = textColumn(statement, 1).value_or("");
    contact.lastname = textColumn(statement, 2).value_or("");
    contact.storedFullname = textColumn(statement, 3);
    contact.email = textColumn(statement, 4);
    contact.imageurl = textColumn(statement, 5).value_or("");
    contact.createdon = statement.integer(6);
    return contact;
}

}  // namespace tandivo::chat
