#pragma once
// The statement runners the engine's SQLite stores share: every value bound, failures logged with
// SQLite's code and the store's own line. Stateless; the caller keeps the connection to itself.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/foundation/log.h"
#include "platform/store/sqlite_connection.h"

namespace tandivo::chat {

using SqlValues = std::vector<platform::store::Value>;

void logSqliteError(const platform::Error& error);

// The text, or NULL.
inline platform::store::Value bound(const std::optional<std::string>& text) {
    return text ? platform::store::Value(*text) : platform::store::Value();
}

// The number.
inline platform::store::Value bound(int64_t number) { return platform::store::Value(number); }

// A connection to file in write-ahead logging (see useWriteAheadLog), or nothing with the failure logged.
std::unique_ptr<platform::store::SqliteConnection> openSqlite(const std::filesystem::path& file);
// Write-ahead logging on connection (SqliteConnection::useWriteAheadLog): a write costs no sync while the
// connection stays open. A file that refuses it (a damaged one) is logged and left as it is, for its
// statements to fail as they would.
void useWriteAheadLog(platform::store::SqliteConnection& connection);
// Removes file with the log and index SQLite keeps beside it (a log left behind would be read into a new file
// of that name). Answers whether file itself was removed; error tells why not.
bool removeSqliteFile(const std::filesystem::path& file, std::error_code& error);

// Runs sql with values bound; true when it completes.
bool runSql(platform::store::SqliteConnection& connection, const std::string& sql, const SqlValues& values,
            const char* failure);

// The records of sql's rows that were read, each by fromStatement, and the error that stopped the reading.
template <class Record>
struct SqlRows {
    std::vector<Record> records;
    platform::OptionalError error;
};

template <class Record>
SqlRows<Record> queryRows(platform::store::SqliteConnection& connection, const std::string& sql, const SqlValues& values,
                          Record (*fromStatement)(const platform::store::CachedStatement&)) {
    SqlRows<Record> rows;
    auto statement = connection.prepare(sql);
    rows.error = statement.error;
    if (!rows.error) rows.error = statement.value->bind(values);
    while (!rows.error) {
        auto step = statement.value->step();
        if (!step.ok()) rows.error = step.error;
        else if (!*step.value) break;
        else rows.records.push_back(fromStatement(*statement.value));
    }
    return rows;
}

// The records of sql's rows, each read by fromStatement; a failure is logged with the store's line.
template <class Record>
std::vector<Record> querySql(platform::store::SqliteConnection& connection, const std::string& sql, const SqlValues& values,
                             const char* failure, Record (*fromStatement)(const platform::store::CachedStatement&)) {
    auto rows = queryRows(connection, sql, values, fromStatement);
    if (rows.error) {
        platform::systemLog(failure);
        logSqliteError(*rows.error);
    }
    return std::move(rows.records);
}

// Milliseconds since 1970 as the stores keep times: real seconds.
platform::store::Value boundSeconds(int64_t ms);
// Real seconds back to the milliseconds they were written from (0 for NULL).
int64_t millisecondsColumn(const platform::store::CachedStatement& statement, int index);

// The text of a column, nothing for NULL.
std::optional<std::string> textColumn(const platform::store::CachedStatement& statement, int index);

}  // namespace tandivo::chat
