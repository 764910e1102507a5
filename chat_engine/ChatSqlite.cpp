/*
 * Opens SQLite files, runs statements and removes files for the stores, turning failures into log
 * lines and plain return values. A statement goes through prepare, bind and step, each tried only
 * if the one before worked. One helper writes times as real seconds and another reads them back as
 * milliseconds, so the two must change together.
 */
#include "chat_engine/ChatSqlite.h"

#include <cmath>

#include "platform/foundation/format.h"

namespace tandivo::chat {

void logSqliteError(const platform::Error& error) {
    platform::systemLog(platform::format("Database returned error %d: %@",
                                         {platform::store::sqlitePrimaryCode(error), error.description}));
}

std::unique_ptr<platform::store::SqliteConnection> openSqlite(const std::filesystem::path& file) {
    auto connection = platform::store::SqliteConnection::open(file);
    if (!connection.ok()) {
        platform::systemLog("Failed to open database.");
        logSqliteError(*connection.error);
        return nullptr;
    }
    useWriteAheadLog(**connection.value);
    return std::move(*connection.value);
}

void useWriteAheadLog(platform::store::SqliteConnection& connection) {
    if (auto failed = connection.useWriteAheadLog()) logSqliteError(*failed);
}

bool removeSqliteFile(const std::filesystem::path& file, std::error_code& error) {
    // remove answers false without an error when there is no such file; leftover companions are
    // still cleared then.
    const bool removed = std::filesystem::remove(file, error);
    if (error) return removed;  // the file stays, and its log with it
    for (const char* companion : {"-wal", "-shm"}) {
        // A missing companion is normal, so trouble here does not reach the caller's error.
        std::error_code ignored;
        std::filesystem::remove(file.string() + companion, ignored);
    }
    return removed;
}

bool runSql(platform::store::SqliteConnection& connection, const std::string& sql, const SqlValues& values,
            const char* failure) {
    auto statement = connection.prepare(sql);
    platform::OptionalError error = statement.error;
    if (!error) error = statement.value->bind(values);
    if (!error) {
        // One step completes a statement that returns no rows. A query would stop at its first
        // row, so reading goes through queryRows.
        auto step = statement.value->step();
        if (!step.ok()) error = step.error;
    }
    if (error) {
        platform::systemLog(failure);
        logSqliteError(*error);
        return false;
    }
    return true;
}

platform::store::Value boundSeconds(int64_t ms) { return platform::store::Value(static_cast<double>(ms) / 1000.0); }

// A double holds the seconds to far better than half a millisecond, so rounding (not truncating) gives the
// same whole number back.
int64_t millisecondsColumn(const platform::store::CachedStatement& statement, int index) {
    platform::store::Value value = statement.column(index, platform::store::AttributeType::Real);
    const double* seconds = std::get_if<double>(&value);
    // Example: 1005 ms is stored as 1.005, and times 1000 that gives 1004.9999999999999, which
    // truncation would make 1004 and rounding makes 1005 again.
    return seconds ? std::llround(*seconds * 1000.0) : 0;
}

std::optional<std::string> textColumn(const platform::store::CachedStatement& statement, int index) {
    platform::store::Value value = statement.column(index, platform::store::AttributeType::Text);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return std::nullopt;
}

}  // namespace tandivo::chat
