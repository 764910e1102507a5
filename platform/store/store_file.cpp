#include "platform/store/store_file.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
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

// A write-ahead log that does not begin with its magic number holds nothing SQLite would play back: the
// transactions it held would be gone without a word. Missing or empty, it holds none.
OptionalError checkWriteAheadLogHeader(const std::filesystem::path& wal) {
    const int fd = ::open(wal.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? std::nullopt : OptionalError(posixError(errno, "open", wal));
    unsigned char magic[4] = {};
    const ssize_t read = ::read(fd, magic, sizeof magic);
    ::close(fd);
    if (read == 0) return std::nullopt;
    // 0x377f0682 or 0x377f0683, big-endian: the byte order of the frames' checksums.
    if (read == 4 && magic[0] == 0x37 && magic[1] == 0x7f && magic[2] == 0x06 && (magic[3] == 0x82 || magic[3] == 0x83)) {
        return std::nullopt;
    }
    return storeError(StoreErrorCode::Damaged, wal.filename().string() + " is not a write-ahead log");
}

}  // namespace

std::vector<std::filesystem::path> fileWithCompanions(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> paths{file};
    for (const char* suffix : kStoreFileCompanionSuffixes) paths.push_back(storeFileWithSuffix(file, suffix));
    return paths;
}

OptionalError checkSqliteHeader(const std::filesystem::path& file) {
    static const std::string kHeader("SQLite format 3\0", 16);
    // Past these, a file is damage, told from its size: a member's store is far smaller, its log is emptied
    // at every checkpoint, and its index grows by 32 KiB for every 4096 pages of log.
    constexpr uint64_t kMaxBytes[] = {uint64_t(4) << 30, uint64_t(1) << 30, uint64_t(64) << 20, uint64_t(4) << 30};
    static_assert(std::size(kMaxBytes) == std::size(kStoreFileCompanionSuffixes) + 1, "a bound for the file and each companion");
    const auto paths = fileWithCompanions(file);
    for (size_t i = 0; i < paths.size(); ++i) {
        if (auto error = checkKeptFile(paths[i])) return error;
        std::error_code missing;
        const uint64_t bytes = std::filesystem::file_size(paths[i], missing);
        if (!missing && bytes > kMaxBytes[i]) {
            return storeError(StoreErrorCode::Damaged, paths[i].filename().string() + " holds " + std::to_string(bytes) +
                                                           " bytes, past its bound of " + std::to_string(kMaxBytes[i]));
        }
    }
    std::error_code failure;
    const auto size = std::filesystem::file_size(file, failure);
    if (failure || size == 0) return std::nullopt;
    // The header, then the page size (big-endian at offset 16; 1 stands for 65536).
    unsigned char header[18] = {};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return posixError(errno, "open", file);
    const ssize_t read = ::read(fd, header, sizeof header);
    ::close(fd);
    if (read != ssize_t(sizeof header) || std::string(reinterpret_cast<const char*>(header), kHeader.size()) != kHeader) {
        return storeError(StoreErrorCode::Damaged, file.filename().string() + " is not a store file");
    }
    // SQLite reads a file cut inside its last page as one page shorter, and what that page held is gone
    // without a word when it is not a page the quick check walks.
    const unsigned pageSize = header[16] == 0 && header[17] == 1 ? 65536u : (unsigned(header[16]) << 8) | header[17];
    if (pageSize < 512 || size % pageSize != 0) {
        return storeError(StoreErrorCode::Damaged, file.filename().string() + " is cut short: " + std::to_string(size) +
                                                       " bytes, not whole pages of " + std::to_string(pageSize));
    }
    return checkWriteAheadLogHeader(storeFileWithSuffix(file, "-wal"));
}

OptionalError checkStoreIntegrity(SqliteConnection& connection, const std::string& name) {
    auto statement = connection.prepare("PRAGMA quick_check(1)");
    if (!statement.ok()) return statement.error;
    auto row = statement.value->step();
    if (!row.ok()) return row.error;
    const auto verdict = *row.value ? statement.value->column(0, AttributeType::Text) : Value();
    const auto* text = std::get_if<std::string>(&verdict);
    if (text && *text == "ok") return std::nullopt;
    return storeError(StoreErrorCode::Damaged, name + " fails its check: " + (text ? *text : std::string("no answer")));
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
