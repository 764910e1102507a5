/*
 * Creates folders, writes and reads whole files, and sets damaged ones aside, with failures
 * reported as errno-based errors. The atomic writers and copyDamagedFileAside all run through
 * replaceAtomically, which lets a callback fill a temp file and then renames it over the target.
 * The temp names made there carry the writer's pid, and the leftover functions parse that pid back
 * to tell an abandoned file from one still being written, so both sides must agree on the name's
 * form. The one piece of shared state is the atomic counter behind those names.
 */
#include "platform/foundation/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/file_descriptor.h"

namespace platform {
namespace {

constexpr mode_t kOwnerOnlyFolder = 0700;

// stat follows links, so a link to a folder passes as a folder. EEXIST from mkdir is accepted
// because another process or thread may make the folder between the two calls.
OptionalError makeOneFolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) return posixError(ENOTDIR, "not a folder", folder);
        return std::nullopt;
    }
    if (::mkdir(folder.c_str(), kOwnerOnlyFolder) != 0 && errno != EEXIST) return posixError(errno, "mkdir", folder);
    return std::nullopt;
}

// write may take part of the data, so the loop goes on from what was taken: after 4 of 10 bytes,
// the next call offers the remaining 6. A call interrupted by a signal is repeated with nothing
// counted.
OptionalError writeAll(int fd, std::string_view contents, const std::filesystem::path& path) {
    size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return posixError(errno, "write", path);
        }
        written += static_cast<size_t>(n);
    }
    return std::nullopt;
}

// A rename changes the folder's entries, not the file, so it takes an fsync of the folder itself
// to make the new name last through a power cut.
OptionalError syncFolder(const std::filesystem::path& folder) {
    FileDescriptor dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd < 0) return posixError(errno, "open folder", folder);
    if (::fsync(dir.fd) != 0) return posixError(errno, "fsync folder", folder);
    return std::nullopt;
}

constexpr std::string_view kTempMark = ".tmp-";

// The most one call copies in the kernel.
constexpr size_t kCopyPiece = size_t{1} << 30;

// A temp name beside the target, unique within the process and across processes.
std::filesystem::path tempPathFor(const std::filesystem::path& path) {
    // Process 4242 replacing a.json first gets a.json.tmp-4242-0, then a.json.tmp-4242-1. The pid
    // keeps running processes apart, the counter keeps threads and repeated writes apart.
    // tempNamePid reads this form back, so change them together.
    static std::atomic<uint64_t> counter{0};
    std::filesystem::path temp = path;
    temp += std::string(kTempMark) + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    return temp;
}

// The pid in a temp name's "<pid>-<n>" tail, when name ends so.
std::optional<pid_t> tempNamePid(std::string_view name) {
    // The last mark counts, since the target's own name may contain one too. A mark at the very
    // start has no target name before it, which tempPathFor would not produce from a named file.
    const size_t mark = name.rfind(kTempMark);
    if (mark == std::string_view::npos || mark == 0) return std::nullopt;
    const std::string_view tail = name.substr(mark + kTempMark.size());
    const size_t dash = tail.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view pid = tail.substr(0, dash), number = tail.substr(dash + 1);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(pid) || !digits(number)) return std::nullopt;
    const long long value = std::stoll(std::string(pid));
    // The pid goes to kill, where 0 would mean the caller's whole process group, and a value too
    // large for pid_t would turn into some other number.
    if (value <= 0 || value > std::numeric_limits<pid_t>::max()) return std::nullopt;
    return static_cast<pid_t>(value);
}

// Replaces path in one step with a temp file beside it that fill writes through its descriptor; on failure
// the temp file is removed and path left untouched.
OptionalError replaceAtomically(const std::filesystem::path& path, const std::function<OptionalError(int fd, const std::filesystem::path& temp)>& fill,
                                mode_t mode, Durability durability) {
    // The temp file stands in the target's folder because rename cannot cross file systems.
    const std::filesystem::path temp = tempPathFor(path);
    OptionalError error;
    {
        FileDescriptor file{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
        // Returns at once rather than going to the cleanup below: with O_EXCL, a failed open made
        // no file, and a file already under that name is not this call's to remove.
        if (file.fd < 0) return posixError(errno, "create", temp);
        // The umask may have narrowed the mode; the file gets exactly what was asked.
        if (::fchmod(file.fd, mode) != 0) error = posixError(errno, "fchmod", temp);
        if (!error) error = fill(file.fd, temp);
        // The contents must reach the disk before the rename does, or a power cut could leave path
        // naming a file whose data was not yet written.
        if (!error && durability == Durability::Disk && ::fsync(file.fd) != 0) error = posixError(errno, "fsync", temp);
    }
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0) error = posixError(errno, "rename", path);
    if (error) {
        ::unlink(temp.c_str());
        return error;
    }
    if (durability == Durability::Disk) {
        // A bare name such as a.json has no parent part, so the current folder is the one to sync.
        std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
        return syncFolder(folder);
    }
    return std::nullopt;
}

}  // namespace

bool isPlainPathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

Error posixError(int code, const std::string& what, const std::filesystem::path& path) {
    return Error{"posix", code, what + " " + path.string() + ": " + std::strerror(code)};
}

// Makes the path from the top down: /srv/data/x goes through /, /srv, /srv/data and /srv/data/x.
// Normalizing first removes "." and resolves "..", and the empty part left by a trailing slash is
// skipped. The final chmod touches the last folder alone, so parents that already existed keep
// their mode.
OptionalError ensureFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return posixError(ENOENT, "ensureFolder", folder);
    std::filesystem::path partial;
    for (const auto& part : folder.lexically_normal()) {
        if (part.empty()) continue;
        partial /= part;
        if (auto error = makeOneFolder(partial)) return error;
    }
    if (::chmod(folder.c_str(), kOwnerOnlyFolder) != 0) return posixError(errno, "chmod", folder);
    return std::nullopt;
}

OptionalError checkWritableFolder(const std::filesystem::path& folder) {
    std::error_code failure;
    const auto status = std::filesystem::status(folder, failure);
    // A missing folder is no failure here, since it is made below. Other errors, such as a parent
    // that may not be searched, end the check.
    if (failure && failure != std::errc::no_such_file_or_directory) {
        return Error{"posix", failure.value(), "it cannot be looked at (" + failure.message() + ")"};
    }
    if (!std::filesystem::exists(status)) {
        if (auto error = ensureFolder(folder)) return Error{"posix", error->code, "it cannot be made (" + error->description + ")"};
        return std::nullopt;  // made just now, by us
    }
    if (!std::filesystem::is_directory(status)) return Error{"posix", ENOTDIR, "it is not a folder"};
    const std::filesystem::path probe = folder / (".write-probe-" + std::to_string(::getpid()));
    FileDescriptor file{::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (file.fd < 0) {
        // errno is saved before the message is built, as the calls in between may change it.
        const int code = errno;
        return Error{"posix", code, std::string("no file can be made in it (") + std::strerror(code) + ")"};
    }
    ::unlink(probe.c_str());
    return std::nullopt;
}

// With file.damaged-1 and file.damaged-2 present, the answer is file.damaged-3, so earlier damaged
// copies are kept.
std::filesystem::path damagedFileAside(const std::filesystem::path& file) {
    for (int n = 1;; ++n) {
        std::filesystem::path aside(file.string() + ".damaged-" + std::to_string(n));
        std::error_code failure;
        if (!std::filesystem::exists(aside, failure)) return aside;
    }
}

Result<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file) {
    using Answer = Result<std::filesystem::path>;
    std::filesystem::path aside = damagedFileAside(file);
    if (::rename(file.c_str(), aside.c_str()) != 0) return Answer::failure(posixError(errno, "rename", file));
    return Answer::success(std::move(aside));
}

// The source is opened without following a link, then copied through replaceAtomically, so the
// aside name appears once the copy is complete and synced. The source itself stays in place,
// unlike with moveDamagedFileAside.
Result<std::filesystem::path> copyDamagedFileAside(const std::filesystem::path& file) {
    using Answer = Result<std::filesystem::path>;
    FileDescriptor from{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (from.fd < 0) return Answer::failure(posixError(errno, "open", file));
    std::filesystem::path aside = damagedFileAside(file);
    // In the kernel, never held in memory.
    auto error = replaceAtomically(aside, [&](int to, const std::filesystem::path& temp) -> OptionalError {
        while (true) {
            // Null offsets make both descriptors advance by what was copied, so each call
            // continues where the last one stopped. A file of 2.5 GiB needs at least three copying
            // calls, and then one that answers 0 at its end.
            const ssize_t copied = ::copy_file_range(from.fd, nullptr, to, nullptr, kCopyPiece, 0);
            if (copied < 0) {
                if (errno == EINTR) continue;
                return posixError(errno, "copy", temp);
            }
            if (copied == 0) return std::nullopt;
        }
    }, 0600, Durability::Disk);
    if (error) return Answer::failure(std::move(*error));
    return Answer::success(std::move(aside));
}

OptionalError writeFileAtomically(const std::filesystem::path& path, const Bytes& contents, mode_t mode,
                                  Durability durability) {
    return writeFileAtomicallyInPieces(
        path, [&](const PieceWriter& write) { return write(std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size())); },
        mode, durability);
}

OptionalError writeFileAtomicallyInPieces(const std::filesystem::path& path, const std::function<OptionalError(const PieceWriter& write)>& fill,
                                          mode_t mode, Durability durability) {
    return replaceAtomically(path, [&](int fd, const std::filesystem::path& temp) -> OptionalError {
        // The first piece that fails fails the file, whatever its filler does after: a filler that went on
        // would leave a hole where that piece belongs.
        OptionalError failed;
        auto error = fill([&](std::string_view piece) {
            if (!failed) failed = writeAll(fd, piece, temp);
            return failed;
        });
        // A failed piece wins over the filler's own answer, even over success, so
        // replaceAtomically drops the temp file instead of renaming it.
        return failed ? failed : error;
    }, mode, durability);
}

bool isReplaceLeftover(const std::filesystem::path& file) {
    const auto pid = tempNamePid(file.filename().native());
    // A process that still runs (ours, or one we may not signal) may yet rename its file into place.
    return pid && *pid != ::getpid() && ::kill(*pid, 0) != 0 && errno == ESRCH;
}

size_t removeReplaceLeftovers(const std::filesystem::path& folder) {
    size_t removed = 0;
    std::error_code failure;
    // An error in walking the tree ends the loop, and the count so far is answered. Errors on a
    // single entry go to ignored instead, so a file that vanishes meanwhile does not stop the
    // walk.
    for (std::filesystem::recursive_directory_iterator entry(folder, failure), end; !failure && entry != end;
         entry.increment(failure)) {
        std::error_code ignored;
        // is_regular_file looks through links, hence the separate test that keeps links from being
        // removed.
        if (entry->is_regular_file(ignored) && !entry->is_symlink(ignored) && isReplaceLeftover(entry->path()) &&
            std::filesystem::remove(entry->path(), ignored)) {
            ++removed;
        }
    }
    return removed;
}

// O_EXCL checks for the name and creates the file in one step, so two writers cannot both get the
// same name. For stem scan and extension .pdf the tries are scan.pdf, scan-1.pdf and so on up to
// scan-999.pdf.
Result<std::filesystem::path> writeNewFile(const std::filesystem::path& folder, std::string_view stem,
                                           std::string_view extension, const Bytes& contents, mode_t mode) {
    constexpr int kMaxTries = 1000;
    for (int n = 0; n < kMaxTries; ++n) {
        const std::string name = std::string(stem) + (n == 0 ? "" : "-" + std::to_string(n)) + std::string(extension);
        if (!isPlainPathComponent(name)) {
            return {std::nullopt, posixError(EINVAL, "name a new file", folder / name)};
        }
        const std::filesystem::path path = folder / name;
        FileDescriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)};
        if (file.fd < 0) {
            // A taken name leads to the next number. Other failures, such as a missing folder,
            // would meet the next name as well, so they end the search.
            if (errno == EEXIST) continue;
            return {std::nullopt, posixError(errno, "create", path)};
        }
        OptionalError error;
        if (::fchmod(file.fd, mode) != 0) error = posixError(errno, "fchmod", path);
        if (!error) error = writeAll(file.fd, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()), path);
        // The file was made by this very call, so removing it takes away nothing that stood there
        // before.
        if (error) {
            ::unlink(path.c_str());
            return {std::nullopt, error};
        }
        return {path, std::nullopt};
    }
    return {std::nullopt, posixError(EEXIST, "create a new file named after", folder / std::string(stem))};
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) return std::nullopt;
    struct stat info {};
    // The check is made on the opened descriptor, so it speaks of the very file that is read, even
    // if path is replaced meanwhile.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    Bytes contents;
    // The size is just a hint for the allocation. Reading goes on until read answers 0, so a file
    // that grows or shrinks meanwhile is still read to its end.
    contents.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[64 * 1024];
    while (true) {
        ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // What was read so far is dropped, so a caller does not mistake part of a file for the
            // whole.
            return std::nullopt;
        }
        if (n == 0) break;
        contents.insert(contents.end(), buffer, buffer + n);
    }
    return contents;
}

}  // namespace platform
