#include "platform/foundation/kept_files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/stop_request.h"

namespace platform {
namespace {

Error unusable(int code, const std::filesystem::path& path, const std::string& what) {
    return Error{"posix", code, path.string() + " " + what + " (" + std::strerror(code) + ")"};
}

constexpr const char* kNotReadWrite = "cannot be opened for reading and writing";

Error aLink(const std::filesystem::path& path) {
    return Error{"posix", ELOOP, path.string() + " is a link, which is never followed out of the data folder"};
}

// Opens path for reading and writing: descriptor -1 and no error when it is missing. Non-blocking, so
// that a pipe left in its place answers at once instead of waiting for a writer; never through a link,
// which may lead anywhere (or nowhere, and then to a file made outside), nor a file with a second name
// (a hard link), which may stand anywhere on the file system: the journals append and the store writes
// in place, so what they write would land there too.
OptionalError openKept(const std::filesystem::path& path, FileDescriptor& file, uint64_t& size) {
    file.fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) return aLink(path);
        return unusable(errno, path, kNotReadWrite);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return unusable(errno, path, kNotReadWrite);
    if (!S_ISREG(info.st_mode)) return Error{"posix", EINVAL, path.string() + " is not a regular file"};
    if (info.st_nlink > 1) {
        return Error{"posix", EMLINK, path.string() + " has " + std::to_string(info.st_nlink) +
                                          " names, so a write through it would change a file elsewhere"};
    }
    size = static_cast<uint64_t>(info.st_size);
    return std::nullopt;
}

// Opens a kept file to read it through: descriptor -1 when it is missing or was set aside, past its bound,
// from its size alone.
OptionalError openBounded(const std::filesystem::path& path, const KeptFileBound& bound, FileDescriptor& file) {
    uint64_t size = 0;
    if (auto error = openKept(path, file, size)) return error;
    if (file.fd < 0) return std::nullopt;
    if (size > bound.maxBytes) {
        ::close(file.fd);
        file.fd = -1;
        return setDamagedFileAside(path, bound.owner, std::to_string(size) + " bytes, past its bound of " + std::to_string(bound.maxBytes));
    }
    // Blocking again: a regular file never waits, and a read interrupted half-way must not end early.
    ::fcntl(file.fd, F_SETFL, 0);
    return std::nullopt;
}

std::atomic<bool> readsEndOnStop{false};

// Reads an open kept file to its end in pieces; an error names it. Once a piece is read, a stop asked
// meanwhile leaves the rest unread (where reads end on a stop at all).
OptionalError readPieces(const std::filesystem::path& path, int fd, const std::function<void(std::string_view)>& piece) {
    char buffer[64 * 1024];
    for (bool first = true;; first = false) {
        if (!first) {
            if (auto stopped = keptReadStopped(path)) return stopped;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unusable(errno, path, "cannot be read");
        }
        if (n == 0) return std::nullopt;
        piece(std::string_view(buffer, static_cast<size_t>(n)));
        // Each read is a moment of the run a stop may come in.
        if (first) passKeptReadPoint("the first piece of " + path.string() + " read");
    }
}

OptionalError checkFolder(const std::filesystem::path& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
        return unusable(errno, folder, "cannot be listed, entered and written into");
    }
    return std::nullopt;
}

}  // namespace

void endKeptReadsOnStop() { readsEndOnStop.store(true, std::memory_order_relaxed); }

OptionalError keptReadStopped(const std::filesystem::path& path) {
    if (!readsEndOnStop.load(std::memory_order_relaxed) || !stopAsked()) return std::nullopt;
    return Error{"posix", EINTR, path.string() + " was left unread, since a stop was asked while it was read"};
}

void passKeptReadPoint(const std::string& where) {
    if (readsEndOnStop.load(std::memory_order_relaxed)) passStopPoint(where);
}

OptionalError checkKeptFile(const std::filesystem::path& path) {
    FileDescriptor file;
    uint64_t size = 0;
    return openKept(path, file, size);
}

Result<std::optional<Bytes>> readKeptFile(const std::filesystem::path& path, const KeptFileBound& bound) {
    using Answer = Result<std::optional<Bytes>>;
    FileDescriptor file;
    if (auto error = openBounded(path, bound, file)) return Answer::failure(std::move(*error));
    if (file.fd < 0) return Answer::success(std::nullopt);
    struct stat info {};
    Bytes contents;
    // Held once: sized from the start, never grown by copying.
    if (::fstat(file.fd, &info) == 0) contents.reserve(static_cast<size_t>(info.st_size));
    if (auto error = readPieces(path, file.fd, [&](std::string_view piece) { contents.insert(contents.end(), piece.begin(), piece.end()); })) {
        return Answer::failure(std::move(*error));
    }
    return Answer::success(std::move(contents));
}

OptionalError keptFileFits(const std::filesystem::path& path, uint64_t bytes, const KeptFileBound& bound) {
    if (bytes <= bound.maxBytes) return std::nullopt;
    return Error{"posix", EFBIG, std::string(bound.owner) + ": " + path.string() + " would hold " + std::to_string(bytes) +
                                     " bytes, past the " + std::to_string(bound.maxBytes) +
                                     " its next start reads; refused, and what it keeps stays as it was"};
}

Result<bool> readKeptFileInPieces(const std::filesystem::path& path, const KeptFileBound& bound,
                                  const std::function<void(std::string_view)>& piece) {
    FileDescriptor file;
    if (auto error = openBounded(path, bound, file)) return Result<bool>::failure(std::move(*error));
    if (file.fd < 0) return Result<bool>::success(false);
    if (auto error = readPieces(path, file.fd, piece)) return Result<bool>::failure(std::move(*error));
    return Result<bool>::success(true);
}

OptionalError setDamagedFileAside(const std::filesystem::path& file, std::string_view owner, std::string_view why) {
    const std::string damaged = std::string(owner) + ": " + file.string() + " is damaged (" + std::string(why) + ")";
    auto aside = moveDamagedFileAside(file);
    if (!aside.ok()) {
        systemLog(damaged + " and cannot be moved aside; left as it is: " + aside.error->text());
        return aside.error;
    }
    systemLog(damaged + "; moved it aside as " + aside.value->filename().string() + " and started a fresh one");
    return std::nullopt;
}

OptionalError checkKeptFolder(const std::filesystem::path& folder, const std::vector<std::string>& filePlaces) {
    std::error_code failure;
    if (!std::filesystem::is_directory(folder, failure)) return std::nullopt;
    // Its owner would take it for a file it cannot open, and run on without what the file holds.
    const auto inAFilePlace = [&](const std::filesystem::path& path) {
        const std::string relative = path.lexically_relative(folder).string();
        return std::any_of(filePlaces.begin(), filePlaces.end(), [&](const std::string& place) {
            return ::fnmatch(place.c_str(), relative.c_str(), FNM_PATHNAME) == 0;
        });
    };
    std::filesystem::recursive_directory_iterator entry(folder, failure), end;
    for (; !failure && entry != end; entry.increment(failure)) {
        const auto& path = entry->path();
        std::error_code ignored;
        if (entry->is_symlink(ignored)) return aLink(path);
        if (entry->is_directory(ignored)) {
            if (inAFilePlace(path)) return Error{"posix", EISDIR, path.string() + " is a folder where a file is kept"};
            if (auto error = checkFolder(path)) return error;
        } else if (!isReplaceLeftover(path)) {
            if (auto error = checkKeptFile(path)) return error;
        }
    }
    if (failure) return unusable(failure.value(), entry == end ? folder : entry->path(), "cannot be looked through");
    return std::nullopt;
}

}  // namespace platform
