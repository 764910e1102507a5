/*
 * Rewrites the tail of a file in place once the opened file proves to be the one its owner knows.
 * replaceFileEnd takes the identity that fileIdentity gave earlier and compares identity, size and
 * last bytes through one descriptor before its first write. After an answer of false, the owner
 * calls setChangedFileAside and then writes the file whole. Nothing is remembered here between
 * calls, so the owner carries identity, size and end itself.
 */
#include "platform/foundation/file_end.h"

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"

namespace platform {
namespace {

// pwrite may take fewer bytes than asked, so text and offset advance together: if 4 of 10 bytes go
// in at 97, the next call writes 6 at 101.
OptionalError writeAllAt(int fd, std::string_view text, off_t offset, const std::filesystem::path& path) {
    while (!text.empty()) {
        const ssize_t n = ::pwrite(fd, text.data(), text.size(), offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return posixError(errno, "write", path);
        }
        text.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return std::nullopt;
}

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return identityOf(info);
}

Result<bool> replaceFileEnd(const std::filesystem::path& path, const FileIdentity& identity, uint64_t size, std::string_view end,
                            std::string_view replacement) {
    using R = Result<bool>;
    FileDescriptor file{::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC)};
    // O_NOFOLLOW makes a link at path fail with ELOOP. That and a missing file count as a changed
    // file, not as an error.
    if (file.fd < 0) return errno == ENOENT || errno == ELOOP ? R::success(false) : R::failure(posixError(errno, "open", path));
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return R::failure(posixError(errno, "fstat", path));
    // The size and end alone would take a file of the same size and end put in its place for the owner's.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || identityOf(info) != identity || static_cast<uint64_t>(info.st_size) != size) {
        return R::success(false);
    }
    // With size 100 and a 3-byte end, writing starts at 97. An end longer than size gives a
    // negative offset, which pread refuses, so the answer is false.
    const auto at = static_cast<off_t>(size - end.size());
    std::string found(end.size(), '\0');
    if (::pread(file.fd, found.data(), found.size(), at) != static_cast<ssize_t>(found.size())) return R::success(false);
    if (found != end) return R::success(false);
    const auto writeAt = [&](std::string_view text, off_t offset) { return writeAllAt(file.fd, text, offset, path); };
    OptionalError error = writeAt(replacement, at);
    // fdatasync also flushes a changed file size, without which the added bytes could not be read
    // back. A failed sync is undone like a failed write.
    if (!error && ::fdatasync(file.fd) != 0) error = posixError(errno, "fdatasync", path);
    if (error) {
        // Put back, a reader finds the file as it was; else without its end, which tells it torn.
        const bool restored = !writeAt(end, at) && ::ftruncate(file.fd, static_cast<off_t>(size)) == 0;
        if (!restored) error->description += "; the file is left without its end";
        return R::failure(*error);
    }
    return R::success(true);
}

OptionalError setChangedFileAside(const std::filesystem::path& path, std::string_view owner) {
    struct stat info {};
    // Any other outcome, a different lstat failure included, goes on to the move.
    if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
        systemLog(std::string(owner) + ": " + path.string() + " was taken away behind it; written anew with what it holds");
        return std::nullopt;
    }
    return setDamagedFileAside(path, owner, "changed or put in its place behind its owner, which writes it anew with what it holds");
}

}  // namespace platform
