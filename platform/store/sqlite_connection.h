#pragma once
// One SQLite connection and its cache of prepared statements, keyed by their SQL. Opened without SQLite's
// own mutex: the store's lock serialises every use, so this class is not thread-safe by itself.
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/model.h"
#include "platform/store/store_error.h"
#include "platform/store/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform::store {

class SqliteConnection;

// A cached statement lent out for one use: bound, stepped, then reset and unbound when it goes.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;
    ~CachedStatement();

    OptionalError bind(const std::vector<Value>& values);
    // True for a row, false when done; an error when SQLite fails.
    Result<bool> step();
    // Column index of the current row read as an attribute of that type (null stays null).
    Value column(int index, AttributeType type) const;
    int64_t integer(int index) const;

private:
    friend class SqliteConnection;
    CachedStatement(SqliteConnection* connection, sqlite3_stmt* statement, bool* inUse)
        : connection_(connection), statement_(statement), inUse_(inUse) {}

    SqliteConnection* connection_;
    sqlite3_stmt* statement_;
    bool* inUse_;
};

class SqliteConnection {
public:
    // Opens (creating when missing) the file read-write without SQLite's mutex, with the case-folding
    // function registered. The file is not read yet: a damaged file shows at the first statement.
    static Result<std::unique_ptr<SqliteConnection>> open(const std::filesystem::path& file);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Write-ahead logging with synchronous=NORMAL: a commit that returned survives a killed process, and only
    // folding the log into the file (as it grows, and at the last close) syncs.
    OptionalError useWriteAheadLog();
    // Whether the last close folds the write-ahead log into the file, as it does by default. A file that may be
    // damaged is opened without: a close after a failed read then leaves it and its log as they were found.
    void foldLogOnClose(bool fold);
    // Runs SQL that takes no parameters and whose rows (if any) are not needed.
    OptionalError execute(std::string_view sql);
    // The cached statement for sql, prepared on first use.
    Result<CachedStatement> prepare(const std::string& sql);

    // SQLite's plan for sql on this connection (its detail lines in order), read apart from the cache.
    std::vector<std::string> planOf(const std::string& sql) const;

    bool inTransaction() const;
    int64_t lastInsertRowId() const;
    // An error of the store domain with SQLite's message, its extended code under userInfo["sqlite"].
    Error error(std::string_view what) const;

private:
    friend class CachedStatement;
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool inUse = false;
        std::list<std::string>::iterator recency;
    };

    explicit SqliteConnection(sqlite3* db) : db_(db) {}
    // SQLite's own counters of one use of statement, taken (and cleared) as the use ends: what the use cost
    // whichever code stepped it and however few rows it answered, added to the process's tallies of work and,
    // for a statement of the cache (recorded), to the record of plans.
    static void countUse(sqlite3_stmt* statement, bool recorded);
    // SQLite's plan for sql on the connection db, read apart from any cache.
    static std::vector<std::string> planIn(sqlite3* db, const std::string& sql);
    void evictUnused();

    sqlite3* db_;
    std::unordered_map<std::string, Entry> cache_;
    std::list<std::string> recency_;  // most recently used first
};

// The SQLite primary result code carried by a store error, or 0.
int sqlitePrimaryCode(const Error& error);

}  // namespace platform::store
