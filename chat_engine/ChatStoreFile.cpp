#include "chat_engine/ChatStoreFile.h"

#include <cerrno>
#include <fcntl.h>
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

constexpr const char* kCheckFile = "PRAGMA quick_check(1)";

// The first column of sql's first row as text ("" for no row), or the error that stopped it.
platform::Result<std::string> firstText(platform::store::SqliteConnection& connection, const std::string& sql,
                                        const SqlValues& values = {}) {
    using Answer = platform::Result<std::string>;
    auto statement = connection.prepare(sql);
    if (!statement.ok()) return Answer::failure(*statement.error);
    if (auto error = statement.value->bind(values)) return Answer::failure(*error);
    auto step = statement.value->step();
    if (!step.ok()) return Answer::failure(*step.error);
    if (!*step.value) return Answer::success("");
    return Answer::success(textColumn(*statement.value, 0).value_or(""));
}

// "select count(*) ... in (?, ?)" with the names bound.
platform::Result<std::string> countTables(platform::store::SqliteConnection& connection,
                                          const std::vector<std::string>& tables) {
    std::string placeholders;
    SqlValues names;
    for (const auto& table : tables) {
        placeholders += placeholders.empty() ? "?" : ", ?";
        names.emplace_back(table);
    }
    return firstText(connection,
                     "select count(*) from sqlite_master where type = 'table' and name in (" + placeholders + ")", names);
}

// Nothing when the existing file at path serves; else why not: a damage error (platform::store::isDamage)
// or another failure to open it.
platform::OptionalError checkExistingFile(const std::filesystem::path& path, const std::vector<std::string>& tables) {
    // Opened as the store opens it before anything is judged: a file the store may not open is no damage,
    // even an empty one.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return platform::posixError(errno, "open", path);
    ::close(fd);
    const std::string name = path.filename().string();
    std::error_code failure;
    if (std::filesystem::file_size(path, failure) == 0 && !failure) {
        return platform::store::storeError(StoreErrorCode::Damaged, name + " is empty");
    }
    if (auto damage = platform::store::checkSqliteHeader(path)) return damage;
    auto connection = platform::store::SqliteConnection::open(path);
    if (!connection.ok()) return connection.error;
    // A file cut short fails here already, with SQLite's "malformed".
    const auto checked = firstText(**connection.value, kCheckFile);
    if (!checked.ok()) return checked.error;
    if (*checked.value != "ok") {
        return platform::store::storeError(StoreErrorCode::Damaged, name + " fails its check: " + *checked.value);
    }
    const auto found = countTables(**connection.value, tables);
    if (!found.ok()) return found.error;
    if (*found.value != std::to_string(tables.size())) {
        return platform::store::storeError(StoreErrorCode::Damaged, name + " lacks its tables");
    }
    return std::nullopt;
}

}  // namespace

ChatStoreFileState prepareStoreFile(const std::filesystem::path& path, const std::vector<std::string>& tables) {
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    if (error) {
        platform::systemLog(platform::format("Store %@ cannot be reached: %@", {path.filename().string(), error.message()}));
        return ChatStoreFileState::Unusable;
    }
    if (!exists) return ChatStoreFileState::Fresh;
    const auto problem = checkExistingFile(path, tables);
    if (!problem) return ChatStoreFileState::Sound;
    if (!platform::store::isDamage(*problem)) {
        platform::systemLog("Failed to open database.");
        logSqliteError(*problem);
        return ChatStoreFileState::Unusable;
    }
    auto aside = platform::store::moveAside(path);
    if (!aside.ok()) {
        platform::systemLog(platform::format("Store %@ cannot be used (%@) and could not be moved aside: %@",
                                             {path.filename().string(), problem->text(), aside.error->text()}));
        return ChatStoreFileState::Unusable;
    }
    platform::systemLog(platform::format("Store %@ could not be used (%@); moved it aside as %@ and made a fresh one",
                                         {path.filename().string(), problem->text(), aside.value->filename().string()}));
    return ChatStoreFileState::Fresh;
}

}  // namespace tandivo::chat
