/*
 * Validates storage paths, the whole text first and then segment by segment, answering with the
 * first fault found, and takes the file name from a path.
 */
#include "platform/cloud/storage/detail/path.h"

#include "platform/cloud/errors.h"
#include "platform/foundation/utf8.h"

namespace platform::cloud {
namespace {

constexpr size_t kMaxPathBytes = 1024;

Error invalid(const std::string& why) { return storageError(StorageError::InvalidArgument, "Invalid storage path: " + why); }

}  // namespace

OptionalError checkStoragePath(std::string_view path) {
    if (path.empty()) return invalid("it is empty");
    if (path.size() > kMaxPathBytes) return invalid("it is longer than 1024 bytes");
    if (!isUtf8(path)) return invalid("it is not UTF-8");
    // Read as unsigned, so the bytes of multi-byte UTF-8 characters, 0x80 and up, are not taken
    // for negative values below 0x20.
    for (const unsigned char c : path) {
        if (c < 0x20 || c == 0x7f) return invalid("it contains a control character");
    }
    size_t start = 0;
    // The text after the last slash counts as a segment too, so "/a", "a//b" and "a/" are all
    // refused for an empty one.
    while (true) {
        const size_t end = path.find('/', start);
        const std::string_view segment = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment.empty()) return invalid("it has an empty segment");
        if (segment == "." || segment == "..") return invalid("it has a \".\" or \"..\" segment");
        if (end == std::string_view::npos) return std::nullopt;
        start = end + 1;
    }
}

// Without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole path is the name.
std::string storageName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace platform::cloud
