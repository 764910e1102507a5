#include "platform/store/store.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/store/schema.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_file.h"

namespace platform::store {
namespace {

constexpr mode_t kOwnerOnlyFile = 0600;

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
        auto aside = platform::store::moveAside(file_);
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
    if (auto error = checkSqliteHeader(file_)) return Answer::failure(std::move(*error));
    auto connection = SqliteConnection::open(file_);
    if (!connection.ok()) return connection;
    SqliteConnection& db = **connection.value;
    // Until it is known sound: a file cut between two pages can pass the quick check and fail a read after,
    // and the close would fold its log into what is left before it goes aside.
    db.foldLogOnClose(false);
    // A file cut short opens, and fails only at the first read of what it lost.
    if (auto error = checkStoreIntegrity(db, file_.filename().string())) return Answer::failure(std::move(*error));
    if (auto error = db.useWriteAheadLog()) return Answer::failure(std::move(*error));
    if (auto error = applySchema(db, model_)) return Answer::failure(std::move(*error));
    db.foldLogOnClose(true);
    return connection;
}

}  // namespace platform::store
