/*
 * Wraps one SQLite connection and a cache of prepared statements keyed by their SQL text. prepare
 * lends a cached statement as a CachedStatement, which the caller binds, steps and reads; its
 * destructor counts the work done, resets the statement and gives it back. execute runs text
 * outside the cache and discards its rows. A lent statement points into the connection's cache, so
 * it must be gone before the connection is destroyed.
 */
#include "platform/store/sqlite_connection.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/work_count.h"
#include "platform/store/statement_plans.h"
#include "platform/store/text_folding.h"

namespace platform::store {
namespace {

// Enough for every statement shape the data layer uses; "in" lists of many lengths make more, and the
// least recently used of those are finalized.
constexpr size_t kStatementCacheSize = 128;

// Without a handle only the code's general text is available. The code is kept in userInfo, where
// sqlitePrimaryCode finds it.
Error sqliteError(sqlite3* db, int code, std::string_view what) {
    Error error = storeError(StoreErrorCode::Sqlite, std::string(what) + ": " +
                                                         (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
    error.userInfo["sqlite"] = code;
    return error;
}

}  // namespace

// Must run before the statement is finalized. The work is added to the counters either way;
// recorded decides whether it is also credited to the statement's plan.
void SqliteConnection::countUse(sqlite3_stmt* statement, bool recorded) {
    // The last argument, 1, zeroes the counter as it is read, so the next use of a cached
    // statement starts from nothing.
    const auto take = [statement](int counter) { return uint64_t(sqlite3_stmt_status(statement, counter, 1)); };
    const uint64_t steps = take(SQLITE_STMTSTATUS_VM_STEP);
    const uint64_t scanSteps = take(SQLITE_STMTSTATUS_FULLSCAN_STEP);
    const uint64_t sorts = take(SQLITE_STMTSTATUS_SORT);
    countWork(Work::StoreSteps, steps);
    countWork(Work::StoreScanSteps, scanSteps);
    countWork(Work::StoreSorts, sorts);
    if (!recorded) return;
    auto* plans = StatementPlans::active();
    if (!plans) return;
    const std::string sql = sqlite3_sql(statement);
    // A statement prepared before the record began is planned at its first use while it lives.
    if (!plans->knows(sql)) plans->add({sql, planIn(sqlite3_db_handle(statement), sql)});
    plans->used(sql, steps, scanSteps, sorts);
}

// Gives 0 for an error that carries no SQLite code. Extended codes keep the primary code in their
// low byte: 517 (busy, snapshot) & 0xff is 5 (busy).
int sqlitePrimaryCode(const Error& error) {
    if (error.domain != kStoreErrorDomain || !error.userInfo->contains("sqlite")) return 0;
    return error.userInfo->at("sqlite").get<int>() & 0xff;
}

// The source is emptied so that its destructor returns early; otherwise the statement would be
// reset and marked free while the new holder still uses it.
CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_), inUse_(other.inUse_) {
    other.statement_ = nullptr;
    other.inUse_ = nullptr;
}

// The flag is cleared last, once the statement is ready for its next user. Resetting ends the read
// it may hold open, and clearing the bindings keeps old values out of a later use that binds
// fewer.
CachedStatement::~CachedStatement() {
    if (!statement_) return;
    SqliteConnection::countUse(statement_, true);
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
    *inUse_ = false;
}

// Binds by position, and SQLite counts slots from 1. Call it before the first step, as SQLite
// refuses to bind a statement that is being stepped. More values than placeholders is an error,
// while placeholders left over stay null.
OptionalError CachedStatement::bind(const std::vector<Value>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const Value& value = values[i];
        int rc = SQLITE_OK;
        if (const auto* text = std::get_if<std::string>(&value)) {
            // SQLITE_TRANSIENT makes SQLite copy the data, so values need not outlive this call.
            // The explicit size keeps any zero bytes inside the text.
            rc = sqlite3_bind_text64(statement_, slot, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        } else if (const auto* integer = std::get_if<int64_t>(&value)) {
            rc = sqlite3_bind_int64(statement_, slot, *integer);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement_, slot, *real);
        } else if (const auto* flag = std::get_if<bool>(&value)) {
            rc = sqlite3_bind_int64(statement_, slot, *flag ? 1 : 0);
        } else if (const auto* bytes = std::get_if<Bytes>(&value)) {
            // A zero-length blob must still be a blob, not null: SQLite needs a non-null pointer for that.
            static const uint8_t kEmpty = 0;
            rc = sqlite3_bind_blob64(statement_, slot, bytes->empty() ? &kEmpty : bytes->data(), bytes->size(),
                                     SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(statement_, slot);
        }
        if (rc != SQLITE_OK) return connection_->error("bind");
    }
    return std::nullopt;
}

// True means a row is ready for column and integer, false that the statement has finished.
Result<bool> CachedStatement::step() {
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return Result<bool>::success(true);
    if (rc == SQLITE_DONE) return Result<bool>::success(false);
    return Result<bool>::failure(connection_->error("step"));
}

Value CachedStatement::column(int index, AttributeType type) const {
    // Tested first because SQLite's typed readers turn null into 0 or an empty value, which would
    // lose the difference.
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) return {};
    switch (type) {
        case AttributeType::Text: {
            // The text is fetched before its byte count, since fetching may convert the value and
            // change its length.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
            return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(statement_, index)));
        }
        case AttributeType::Integer: return static_cast<int64_t>(sqlite3_column_int64(statement_, index));
        case AttributeType::Real: return sqlite3_column_double(statement_, index);
        case AttributeType::Boolean: return sqlite3_column_int64(statement_, index) != 0;
        case AttributeType::Bytes: {
            const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, index));
            // An empty blob comes back as a null pointer with size 0, which makes an empty range
            // and so empty Bytes rather than null.
            return Bytes(data, data + sqlite3_column_bytes(statement_, index));
        }
    }
    return {};
}

// Unlike column, this reads null as 0.
int64_t CachedStatement::integer(int index) const { return sqlite3_column_int64(statement_, index); }

Result<std::unique_ptr<SqliteConnection>> SqliteConnection::open(const std::filesystem::path& file) {
    using Answer = Result<std::unique_ptr<SqliteConnection>>;
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's own locking of the connection, so callers must not use it from
    // two threads at once.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_extended_result_codes(db, 1);
    if (rc == SQLITE_OK) rc = registerFoldFunction(db);
    if (rc != SQLITE_OK) {
        // Built before closing, because the message belongs to the handle. SQLite usually hands
        // out a handle even when opening fails, so it has to be closed here as well.
        Error error = sqliteError(db, rc, "open " + file.filename().string());
        sqlite3_close_v2(db);
        return Answer::failure(std::move(error));
    }
    return Answer::success(std::unique_ptr<SqliteConnection>(new SqliteConnection(db)));
}

SqliteConnection::~SqliteConnection() {
    // Finalized first: sqlite3_close_v2 would otherwise keep the connection alive until its last
    // statement is gone.
    for (auto& [sql, entry] : cache_) sqlite3_finalize(entry.statement);
    // Closing rolls back a transaction that was never saved.
    sqlite3_close_v2(db_);
}

// Call it outside a transaction, where SQLite can change the journal mode. With the log, NORMAL
// does not sync on every commit: a power cut may lose the latest commits but leaves the file
// consistent.
OptionalError SqliteConnection::useWriteAheadLog() {
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL"}) {
        if (auto failed = execute(pragma)) return failed;
    }
    return std::nullopt;
}

// SQLite's option is the negative one, no checkpoint on close, so fold true passes 0 and fold
// false passes 1.
void SqliteConnection::foldLogOnClose(bool fold) { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, fold ? 0 : 1, nullptr); }

OptionalError SqliteConnection::execute(std::string_view sql) {
    // Statement by statement, each use counted as a cached statement's is.
    const std::string text(sql);
    // The copy supplies the terminating zero that the length -1 below relies on. Each prepare
    // compiles one statement and sets tail to the start of the next.
    const char* rest = text.c_str();
    while (*rest != '\0') {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, rest, -1, &statement, &tail) != SQLITE_OK) return error("execute");
        rest = tail;
        if (!statement) continue;  // only blanks or a comment were left
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
        countUse(statement, false);
        OptionalError failed;
        // The message is taken before the statement is finalized. Later statements are not run,
        // and those already run are not undone here.
        if (rc != SQLITE_DONE) failed = error("execute");
        sqlite3_finalize(statement);
        if (failed) return failed;
    }
    return std::nullopt;
}

// Looks the text up exactly, so two spellings of one query take two entries. A new statement goes
// to the front of recency_, and a cached one is moved there.
Result<CachedStatement> SqliteConnection::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* statement = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
        if (rc != SQLITE_OK) return Result<CachedStatement>::failure(error("prepare"));
        if (auto* plans = StatementPlans::active()) plans->add({sql, planOf(sql)});
        // Makes room before the new entry is added, so the statement about to be lent cannot be
        // the one evicted.
        evictUnused();
        recency_.push_front(sql);
        it = cache_.emplace(sql, Entry{statement, false, recency_.begin()}).first;
    } else {
        // Splicing moves the list node without invalidating the iterator that the entry holds to
        // it.
        recency_.splice(recency_.begin(), recency_, it->second.recency);
    }
    Entry& entry = it->second;
    if (entry.inUse) {
        // The same query is still being stepped further up the stack; resetting it would cut that use short.
        return Result<CachedStatement>::failure(
            storeError(StoreErrorCode::Sqlite, "statement is already in use: nested use of one query"));
    }
    entry.inUse = true;
    return Result<CachedStatement>::success(CachedStatement(this, entry.statement, &entry.inUse));
}

std::vector<std::string> SqliteConnection::planOf(const std::string& sql) const { return planIn(db_, sql); }

// EXPLAIN QUERY PLAN does not run the statement, so its placeholders can stay unbound. If it
// cannot be prepared, the reason becomes the single step returned, not an error.
std::vector<std::string> SqliteConnection::planIn(sqlite3* db, const std::string& sql) {
    // Prepared apart from the cache: a plan is read once, and must not take a cached statement's place.
    std::vector<std::string> steps;
    const std::string explain = "EXPLAIN QUERY PLAN " + sql;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, explain.c_str(), static_cast<int>(explain.size()), &statement, nullptr) != SQLITE_OK) {
        steps.push_back(std::string("no plan: ") + sqlite3_errmsg(db));
        return steps;
    }
    // The columns are id, parent, unused and the step's text.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 3);
        steps.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(statement);
    return steps;
}

// Walks from the least recently used end and stops once fewer than 128 statements remain. Those in
// use are passed over because a CachedStatement still points to them; if all are in use, the cache
// grows past its size for a while.
void SqliteConnection::evictUnused() {
    for (auto it = recency_.end(); cache_.size() >= kStatementCacheSize && it != recency_.begin();) {
        --it;
        auto entry = cache_.find(*it);
        if (entry->second.inUse) continue;
        sqlite3_finalize(entry->second.statement);
        cache_.erase(entry);
        // erase returns the node after the removed one, so the next decrement lands on the node
        // before it and skips none.
        it = recency_.erase(it);
    }
}

// Asks SQLite instead of keeping a flag, since SQLite can end a transaction itself on some errors.
bool SqliteConnection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

// Reads the connection's latest error, so call it before another SQLite call replaces that.
Error SqliteConnection::error(std::string_view what) const {
    return sqliteError(db_, sqlite3_extended_errcode(db_), what);
}

}  // namespace platform::store
