#include "platform/foundation/kept_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"

namespace platform {
namespace {

Error unusable(int code, const std::filesystem::path& path, const std::string& what) {
    return Error{"posix", code, path.string() + " " + what + " (" + std::strerror(code) + ")"};
}

constexpr const char* kNotReadWrite = "cannot be opened for reading and writing";

// Opens path for reading and writing: descriptor -1 and no error when it is missing. Non-blocking, so
// that a pipe left in its place answers at once instead of waiting for a writer.
OptionalError openKept(const std::filesystem::path& path, FileDescriptor& file) {
    file.fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file.fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        return unusable(errno, path, kNotReadWrite);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return unusable(errno, path, kNotReadWrite);
    if (!S_ISREG(info.st_mode)) return Error{"posix", EINVAL, path.string() + " is not a regular file"};
    return std::nullopt;
}

OptionalError checkFolder(const std::filesystem::path& folder) {
    if (::faccessat(AT_FDCWD, folder.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
        return unusable(errno, folder, "cannot be listed, entered and written into");
    }
    return std::nullopt;
}

}  // namespace

OptionalError checkKeptFile(const std::filesystem::path& path) {
    FileDescriptor file;
    return openKept(path, file);
}

Result<std::optional<Bytes>> readKeptFile(const std::filesystem::path& path) {
    using Answer = Result<std::optional<Bytes>>;
    FileDescriptor file;
    if (auto error = openKept(path, file)) return Answer::failure(std::move(*error));
    if (file.fd < 0) return Answer::success(std::nullopt);
    // Blocking again: a regular file never waits, and a read interrupted half-way must not end early.
    ::fcntl(file.fd, F_SETFL, 0);
    Bytes contents;
    uint8_t buffer[64 * 1024];
    while (true) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Answer::failure(unusable(errno, path, "cannot be read"));
        }
        if (n == 0) break;
        contents.insert(contents.end(), buffer, buffer + n);
    }
    return Answer::success(std::move(contents));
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
        std::error_code ignored;  // a link to nothing is a missing file, which checkKeptFile lets pass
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
