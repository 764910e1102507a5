#include "platform/cloud/database/detail/journal_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/cloud/errors.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"

namespace platform::cloud {
namespace {

constexpr size_t kChecksumDigits = 16;

// Detects torn or damaged lines; not a defence against deliberate change.
std::string checksum(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char out[kChecksumDigits + 1];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

Error fileError(const std::string& what, const std::filesystem::path& path) {
    return databaseError(DatabaseError::Unavailable, what + " " + path.string() + ": " + std::strerror(errno));
}

}  // namespace

Result<std::vector<JournalFile::Record>> JournalFile::read(const std::filesystem::path& path) {
    using R = Result<std::vector<Record>>;
    std::vector<Record> records;
    const auto kept = readKeptFile(path);
    if (!kept.ok()) return R::failure(databaseError(DatabaseError::Unavailable, kept.error->description));
    if (!*kept.value) return R::success(std::move(records));
    const Bytes& contents = **kept.value;
    const std::string_view all(reinterpret_cast<const char*>(contents.data()), contents.size());
    size_t start = 0;
    while (start < all.size()) {
        const size_t newline = all.find('\n', start);
        if (newline == std::string_view::npos) break;  // torn: the line never got its end
        const std::string_view line = all.substr(start, newline - start);
        if (line.size() <= kChecksumDigits || line[kChecksumDigits] != ' ') break;
        const std::string_view text = line.substr(kChecksumDigits + 1);
        if (checksum(text) != line.substr(0, kChecksumDigits)) break;
        records.push_back({std::string(text), newline + 1});
        start = newline + 1;
    }
    return R::success(std::move(records));
}

Result<std::unique_ptr<JournalFile>> JournalFile::open(const std::filesystem::path& path, uint64_t keepBytes, uint64_t keepRecords) {
    using R = Result<std::unique_ptr<JournalFile>>;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return R::failure(fileError("Cannot open", path));
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size >= 0 && static_cast<uint64_t>(size) != keepBytes) {
        // What the cut takes may be more than a torn last line (damage in the middle ends the reading there):
        // the file as it was is kept for a look before anything of it goes.
        const auto aside = damagedFileAside(path);
        std::error_code failure;
        std::filesystem::copy_file(path, aside, failure);
        if (failure) {
            ::close(fd);
            return R::failure(databaseError(DatabaseError::Unavailable, "Cannot keep a copy of the damaged " + path.string() +
                                                                            " before cutting it: " + failure.message()));
        }
        systemLog("database: cut " + std::to_string(static_cast<uint64_t>(size) - keepBytes) +
                  " bytes of a torn or damaged write off the end of " + path.string() + ", after its " +
                  std::to_string(keepRecords) + " whole records; the file as it was is kept as " + aside.filename().string());
    }
    if (size < 0 || (static_cast<uint64_t>(size) != keepBytes && ::ftruncate(fd, static_cast<off_t>(keepBytes)) != 0)) {
        auto error = fileError("Cannot cut", path);
        ::close(fd);
        return R::failure(std::move(error));
    }
    return R::success(std::unique_ptr<JournalFile>(new JournalFile(path, fd, keepBytes)));
}

JournalFile::JournalFile(std::filesystem::path path, int fd, uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}

JournalFile::~JournalFile() {
    // A clean end leaves every record on disk.
    if (unsynced()) ::fdatasync(fd_);
    ::close(fd_);
}

OptionalError JournalFile::append(std::string_view text) {
    std::string line = checksum(text);
    line.reserve(kChecksumDigits + text.size() + 2);
    line += ' ';
    line += text;
    line += '\n';
    if (!writeAll(fd_, line)) {
        auto error = fileError("Cannot write", path_);
        // A part of the line may have gone out: cut it, so that the next record does not follow a torn one.
        if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) return fileError("Cannot cut", path_);
        return error;
    }
    size_ += line.size();
    ++appended_;
    return std::nullopt;
}

OptionalError JournalFile::sync() {
    const auto pending = beginSync();
    if (!pending) return std::nullopt;
    OptionalError outcome = runSync(*pending);
    endSync(*pending, outcome);
    return outcome;
}

std::optional<JournalFile::PendingSync> JournalFile::beginSync() const {
    if (!unsynced()) return std::nullopt;
    return PendingSync{fd_, appended_};
}

OptionalError JournalFile::runSync(const PendingSync& pending) const {
    countWork(Work::JournalSyncs);
    if (::fdatasync(pending.fd) != 0) return fileError("Cannot write", path_);
    return std::nullopt;
}

void JournalFile::endSync(const PendingSync& pending, const OptionalError& outcome) {
    if (!outcome) synced_ = std::max(synced_, pending.appended);
}

OptionalError JournalFile::clear() {
    if (::ftruncate(fd_, 0) != 0) return fileError("Cannot empty", path_);
    size_ = 0;
    synced_ = appended_;
    return std::nullopt;
}

}  // namespace platform::cloud
