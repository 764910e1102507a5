#include "platform/cloud/database/detail/journal_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/cloud/errors.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/work_count.h"

namespace platform::cloud {
namespace {

// recordChecksum's length.
constexpr size_t kChecksumDigits = 16;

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

Result<JournalFile::Lines> JournalFile::read(const std::filesystem::path& path, const KeptFileBound& bound) {
    using R = Result<Lines>;
    Lines lines;
    std::string line;         // the line the pieces have begun and not yet ended
    bool noRecord = false;    // it begins with no checksum, or is too long: only its start is held, however long it grows
    // The line the pieces go on with: a part of it, up to its end or the piece's.
    const auto hold = [&](std::string_view part) {
        if (noRecord) return;
        if (line.size() + part.size() > kMaxLineBytes) {
            const size_t start = kChecksumDigits + 1 + kDamagedStartBytes;
            line.append(part.substr(0, start - std::min(start, line.size())));
            line.resize(std::min(line.size(), start));
            line.shrink_to_fit();
            noRecord = true;
            return;
        }
        line.append(part);
        if (line.size() > kChecksumDigits && line.substr(0, kChecksumDigits).find_first_not_of("0123456789abcdef") != std::string::npos) {
            noRecord = true;
            line.resize(std::min(line.size(), kChecksumDigits + 1 + kDamagedStartBytes));
        }
    };
    const auto take = [&](std::string_view whole) {
        const auto damaged = [&] {
            lines.damaged.emplace_back(whole.substr(std::min(whole.size(), kChecksumDigits + 1), kDamagedStartBytes));
            ++lines.damagedAfterLast;
        };
        if (whole.size() <= kChecksumDigits || whole[kChecksumDigits] != ' ') return damaged();
        const std::string_view text = whole.substr(kChecksumDigits + 1);
        if (recordChecksum(text) != whole.substr(0, kChecksumDigits)) return damaged();
        lines.records.emplace_back(text);
        lines.damagedAfterLast = 0;
    };
    const auto read = readKeptFileInPieces(path, bound, [&](std::string_view piece) {
        for (size_t newline; (newline = piece.find('\n')) != std::string_view::npos; piece.remove_prefix(newline + 1)) {
            if (line.empty()) {
                take(piece.substr(0, newline));
            } else {
                hold(piece.substr(0, newline));
                take(line);
                line.clear();
                noRecord = false;
            }
        }
        hold(piece);
    });
    if (!read.ok()) return R::failure(databaseError(DatabaseError::Unavailable, read.error->description));
    // What is left in line never got its end: torn, and passed over.
    return R::success(std::move(lines));
}

bool JournalFile::putInOrder(std::vector<Numbered>& records) {
    const auto before = [](const Numbered& a, const Numbered& b) { return a.number < b.number; };
    const auto notAfter = [](const Numbered& a, const Numbered& b) { return a.number >= b.number; };
    const auto same = [](const Numbered& a, const Numbered& b) { return a.number == b.number && a.text == b.text; };
    if (std::adjacent_find(records.begin(), records.end(), notAfter) == records.end()) return false;
    std::stable_sort(records.begin(), records.end(), before);
    records.erase(std::unique(records.begin(), records.end(), same), records.end());
    return true;
}

Result<std::unique_ptr<JournalFile>> JournalFile::open(const std::filesystem::path& path, const std::vector<std::string>& kept,
                                                       bool reordered) {
    using R = Result<std::unique_ptr<JournalFile>>;
    uint64_t keptBytes = 0;
    for (const auto& text : kept) keptBytes += kChecksumDigits + 1 + text.size() + 1;
    std::error_code missing;
    const uint64_t size = std::filesystem::file_size(path, missing);
    if (!missing && (size != keptBytes || reordered)) {
        // The file as it was, copied aside before a byte of it changes, never given a second name (a kept
        // file with two is refused, and a kill right after a link would leave it so): a process killed
        // before the rewrite below ends leaves its records whole, and the copy whole or not there.
        const auto aside = copyDamagedFileAside(path);
        if (!aside.ok()) {
            return R::failure(databaseError(DatabaseError::Unavailable, "Cannot keep aside the damaged " + path.string() + ": " + aside.error->text()));
        }
        auto error = writeFileAtomicallyInPieces(path, [&](const PieceWriter& write) -> OptionalError {
            for (const auto& text : kept) {
                if (auto failed = write(recordChecksum(text) + ' ' + text + '\n')) return failed;
            }
            return std::nullopt;
        });
        if (error) return R::failure(databaseError(DatabaseError::Unavailable, "Cannot write anew " + path.string() + ": " + error->text()));
        std::string why = size != keptBytes ? std::to_string(size - std::min(size, keptBytes)) + " bytes torn or unreadable" : "";
        if (reordered) why += (why.empty() ? "" : ", ") + std::string("records repeated or out of their order");
        systemLog("database: " + path.string() + " is damaged (" + why + "); kept its " + std::to_string(kept.size()) +
                  " whole records, and the file as it was as " + aside.value->filename().string());
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return R::failure(fileError("Cannot open", path));
    return R::success(std::unique_ptr<JournalFile>(new JournalFile(path, fd, keptBytes)));
}

JournalFile::JournalFile(std::filesystem::path path, int fd, uint64_t size) : path_(std::move(path)), fd_(fd), size_(size) {}

JournalFile::~JournalFile() {
    // A clean end leaves every record on disk.
    if (unsynced()) ::fdatasync(fd_);
    ::close(fd_);
}

OptionalError JournalFile::append(std::string_view text) {
    std::string line = recordChecksum(text);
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
