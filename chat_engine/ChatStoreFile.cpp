/*
 * Decides whether a store's file can be used, has to be replaced or must be left alone. The check
 * goes from a plain open through size, header and integrity to schema version and columns, and the
 * first finding ends it. The kind of error steers the result: damage gets the file moved aside,
 * other errors leave it in place. No tables are made and no connection is handed out here, so the
 * caller opens the file itself afterwards.
 */
#include "chat_engine/ChatStoreFile.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <system_error>
#include <unistd.h>

#include "chat_engine/ChatSqlite.h"
#include "platform/foundation/error.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"
#include "platform/store/store_file.h"

namespace tandivo::chat {
namespace {

using platform::store::StoreErrorCode;

// The first column of sql's first row as text ("" for no row), or the error that stopped it.
platform::Result<std::string> firstText(platform::store::SqliteConnection& connection, const std::string& sql,
                                        const SqlValues& values = {}) {
    using Answer = platform::Result<std::string>;
    // Errors are passed up unlogged, since prepareStoreFile still has to tell damage from other
    // failures.
    auto statement = connection.prepare(sql);
    if (!statement.ok()) return Answer::failure(*statement.error);
    if (auto error = statement.value->bind(values)) return Answer::failure(*error);
    auto step = statement.value->step();
    if (!step.ok()) return Answer::failure(*step.error);
    if (!*step.value) return Answer::success("");
    return Answer::success(textColumn(*statement.value, 0).value_or(""));
}

// The columns of a table as the file holds them (none when it has no such table), or the error that stopped it.
platform::Result<std::set<std::string>> columnsOf(platform::store::SqliteConnection& connection, const std::string& table) {
    using Answer = platform::Result<std::set<std::string>>;
    auto statement = connection.prepare("select name from pragma_table_info(?)");
    if (!statement.ok()) return Answer::failure(*statement.error);
    if (auto error = statement.value->bind({platform::store::Value(table)})) return Answer::failure(*error);
    std::set<std::string> columns;
    while (true) {
        auto step = statement.value->step();
        if (!step.ok()) return Answer::failure(*step.error);
        if (!*step.value) return Answer::success(std::move(columns));
        columns.insert(textColumn(*statement.value, 0).value_or(""));
    }
}

// Why the file's tables are not the store's, or nothing when they are.
platform::Result<std::string> shapeProblem(platform::store::SqliteConnection& connection, const std::vector<ChatStoreTable>& tables) {
    using Answer = platform::Result<std::string>;
    const auto version = firstText(connection, "PRAGMA user_version");
    if (!version.ok()) return Answer::failure(*version.error);
    // Compared as text, the expected 0 being "0"; a file with user_version 3 is reported as "it
    // has schema version 3".
    if (*version.value != std::to_string(kChatStoreSchemaVersion)) return Answer::success("it has schema version " + *version.value);
    for (const auto& table : tables) {
        const auto found = columnsOf(connection, table.name);
        if (!found.ok()) return Answer::failure(*found.error);
        if (found.value->empty()) return Answer::success("it lacks the table " + table.name);
        // Sets make the column order irrelevant. With columns {a, b} and addedByUpgrade {c}, a
        // file holding {a, b} or {a, b, c} matches, while {a} or {a, b, d} does not.
        std::set<std::string> expected(table.columns.begin(), table.columns.end());
        for (const auto& added : table.addedByUpgrade) {
            if (found.value->count(added)) expected.insert(added);
        }
        if (*found.value != expected) return Answer::success("its table " + table.name + " has other columns");
    }
    // Tables beyond the listed ones are not looked at, so extra ones do not count against the
    // file.
    return Answer::success("");
}

// Nothing when the existing file at path serves; else why not: a damage error (platform::store::isDamage)
// or another failure to open it.
platform::OptionalError checkExistingFile(const std::filesystem::path& path, const std::vector<ChatStoreTable>& tables) {
    // Opened as the store opens it before anything is judged: a file the store may not open is no damage,
    // even an empty one.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // A folder, or a file without write permission, fails here with an error from errno. The
    // descriptor only tests access and is closed before SQLite opens the file, because on POSIX
    // systems closing any descriptor of a file drops the process's locks on it.
    if (fd < 0) return platform::posixError(errno, "open", path);
    ::close(fd);
    const std::string name = path.filename().string();
    std::error_code failure;
    // SQLite takes a zero-byte file for a new, empty database, so it is caught here. If the size
    // cannot be read, the later checks decide.
    if (std::filesystem::file_size(path, failure) == 0 && !failure) {
        return platform::store::storeError(StoreErrorCode::Damaged, name + " is empty");
    }
    if (auto damage = platform::store::checkSqliteHeader(path)) return damage;
    auto connection = platform::store::SqliteConnection::open(path);
    if (!connection.ok()) return connection.error;
    if (auto damage = platform::store::checkStoreIntegrity(**connection.value, name)) return damage;
    const auto problem = shapeProblem(**connection.value, tables);
    if (!problem.ok()) return problem.error;
    // A file that SQLite finds sound but with other tables gets the damage code too, so
    // prepareStoreFile moves it aside like a broken one.
    if (!problem.value->empty()) return platform::store::storeError(StoreErrorCode::Damaged, name + " is another build's: " + *problem.value);
    return std::nullopt;
}

}  // namespace

PreparedStoreFile prepareStoreFile(const std::filesystem::path& path, const std::vector<ChatStoreTable>& tables) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // A missing file gives false without an error. An error leaves open whether a file is there,
    // so the caller is not told to start a fresh one.
    if (error) {
        platform::systemLog(platform::format("Store %@ cannot be reached: %@", {path.filename().string(), error.message()}));
        return {ChatStoreFileState::Unusable};
    }
    if (!exists) return {ChatStoreFileState::Fresh};
    // The connection used for checking is local to checkExistingFile and closed when it returns,
    // so it is no longer open when the file is moved below.
    const auto problem = checkExistingFile(path, tables);
    if (!problem) return {ChatStoreFileState::Sound};
    if (!platform::store::isDamage(*problem)) {
        platform::systemLog("Failed to open database.");
        logSqliteError(*problem);
        return {ChatStoreFileState::Unusable};
    }
    auto aside = platform::store::moveAside(path);
    // If the move fails, the damaged file is still at path, and answering Fresh would have the
    // caller make its tables in it.
    if (!aside.ok()) {
        platform::systemLog(platform::format("Store %@ cannot be used (%@) and could not be moved aside: %@",
                                             {path.filename().string(), problem->text(), aside.error->text()}));
        return {ChatStoreFileState::Unusable};
    }
    platform::systemLog(platform::format("Store %@ could not be used (%@); moved it aside as %@ and made a fresh one",
                                         {path.filename().string(), problem->text(), aside.value->filename().string()}));
    // The one result that carries aside; a Fresh without it means there was no file before.
    return {ChatStoreFileState::Fresh, *aside.value};
}

}  // namespace tandivo::chat
