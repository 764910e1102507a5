#include "platform/store/store.h"

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/store/schema.h"
#include "platform/store/sqlite_connection.h"

namespace platform::store {
namespace {

constexpr mode_t kOwnerOnlyFile = 0600;
// SQLite's companion files of a WAL database: they belong to it and move with it.
const char* const kCompanionSuffixes[] = {"-wal", "-shm"};

std::filesystem::path withSuffix(const std::filesystem::path& file, const std::string& suffix) {
    return std::filesystem::path(file.string() + suffix);
}

std::vector<std::filesystem::path> fileWithCompanions(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> paths{file};
    for (const char* suffix : kCompanionSuffixes) paths.push_back(withSuffix(file, suffix));
    return paths;
}

// Narrows the file and its companions to owner-only and creates the file owner-only when missing, so
// SQLite (which gives the -wal and -shm files the database file's mode) never makes a readable one.
OptionalError prepareFile(const std::filesystem::path& file) {
    if (auto error = ensureFolder(file.parent_path())) return error;
    for (const auto& path : fileWithCompanions(file)) {
        if (::chmod(path.c_str(), kOwnerOnlyFile) != 0 && errno != ENOENT) return posixError(errno, "chmod", path);
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kOwnerOnlyFile);
    if (fd < 0) return posixError(errno, "open", file);
    ::close(fd);
    return std::nullopt;
}

// Checked before SQLite sees the file: SQLite would delete the companions of a file it cannot read
// when it closes it, and they belong with the damaged file.
OptionalError checkHeader(const std::filesystem::path& file) {
    static const std::string kHeader("SQLite format 3\0", 16);
    std::error_code failure;
    const auto size = std::filesystem::file_size(file, failure);
    if (failure || size == 0) return std::nullopt;  // missing or empty: a new store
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

}  // namespace

Store::Store(std::filesystem::path file, Model model)
    : file_(std::move(file)), model_(std::move(model)), context_(model_) {}

Store::~Store() { context_.detach(); }

std::optional<std::filesystem::path> Store::movedAsideTo() {
    std::lock_guard lock(this->lock());
    return movedAsideTo_;
}

OptionalError Store::open() {
    std::lock_guard lock(this->lock());
    if (outcome_) return *outcome_;
    auto connection = openFile();
    if (!connection.ok() && isDamage(*connection.error)) {
        auto aside = moveAside();
        if (aside.ok()) {
            movedAsideTo_ = *aside.value;
            systemLog("store: " + file_.filename().string() + " could not be opened (" + connection.error->text() +
                      "); moved it aside as " + aside.value->filename().string() + " and made a fresh store");
            connection = openFile();
        } else {
            connection.error->description += "; moving the damaged file aside failed: " + aside.error->text();
        }
    }
    if (!connection.ok()) {
        systemLog("store: " + file_.filename().string() + " cannot be used: " + connection.error->text());
        outcome_ = connection.error;
        return *outcome_;
    }
    context_.attach(std::move(*connection.value));
    outcome_ = OptionalError{};
    return std::nullopt;
}

Result<std::unique_ptr<SqliteConnection>> Store::openFile() const {
    using Answer = Result<std::unique_ptr<SqliteConnection>>;
    if (auto error = prepareFile(file_)) return Answer::failure(std::move(*error));
    if (auto error = checkHeader(file_)) return Answer::failure(std::move(*error));
    auto connection = SqliteConnection::open(file_);
    if (!connection.ok()) return connection;
    SqliteConnection& db = **connection.value;
    if (auto error = db.useWriteAheadLog()) return Answer::failure(std::move(*error));
    if (auto error = applySchema(db, model_)) return Answer::failure(std::move(*error));
    return connection;
}

Result<std::filesystem::path> Store::moveAside() const {
    using Answer = Result<std::filesystem::path>;
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        aside = withSuffix(file_, ".damaged-" + std::to_string(n));
        if (!std::filesystem::exists(aside)) break;
    }
    const auto from = fileWithCompanions(file_);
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
