#include "platform/store/store_file.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"

namespace platform::store {
namespace {

// SQLite's companion files: the write-ahead log and its index, or the rollback journal. A hot journal
// left beside a fresh file would be played back into it, so each moves with its file.
const char* const kStoreFileCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

std::filesystem::path storeFileWithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    return std::filesystem::path(file.string() + suffix);
}

}  // namespace

std::vector<std::filesystem::path> fileWithCompanions(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> paths{file};
    for (const char* suffix : kStoreFileCompanionSuffixes) paths.push_back(storeFileWithSuffix(file, suffix));
    return paths;
}

OptionalError checkSqliteHeader(const std::filesystem::path& file) {
    static const std::string kHeader("SQLite format 3\0", 16);
    for (const auto& path : fileWithCompanions(file)) {
        if (auto error = checkKeptFile(path)) return error;
    }
    std::error_code failure;
    const auto size = std::filesystem::file_size(file, failure);
    if (failure || size == 0) return std::nullopt;
    std::string header(kHeader.size(), '\0');
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return posixError(errno, "open", file);
    const ssize_t read = ::read(fd, header.data(), header.size());
    ::close(fd);
    if (read == ssize_t(header.size()) && header == kHeader) return std::nullopt;
    return storeError(StoreErrorCode::Damaged, file.filename().string() + " is not a store file");
}

bool isDamage(const Error& error) {
    const int code = sqlitePrimaryCode(error);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ||
           (error.domain == kStoreErrorDomain && error.code == int64_t(StoreErrorCode::Damaged));
}

Result<std::filesystem::path> moveAside(const std::filesystem::path& file) {
    using Answer = Result<std::filesystem::path>;
    std::filesystem::path aside = damagedFileAside(file);
    const auto from = fileWithCompanions(file);
    const auto to = fileWithCompanions(aside);
    for (size_t i = 0; i < from.size(); ++i) {
        if (i > 0 && !std::filesystem::exists(from[i])) continue;
        std::error_code failure;
        std::filesystem::rename(from[i], to[i], failure);
        if (failure) return Answer::failure(posixError(failure.value(), "rename", from[i]));
    }
    return Answer::success(std::move(aside));
}

}  // namespace platform::store
