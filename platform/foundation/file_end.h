#pragma once
// Adding to a kept file's end in place, for an owner whose file ends with a line it writes over: what it
// costs is by what is added, not by what the file holds. Stateless; any thread.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/foundation/error.h"

namespace platform {

// Which file a file is, wherever it stands: its device and its number there. A file put in another's place
// (written beside it and renamed over it, as writers do) has another, whatever it holds.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at path (never through a link), nothing when there is none: what an owner keeps
// of the file it read or wrote whole, for its additions.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// Writes replacement over the last end.size() bytes of path, which holds size bytes ending with end, and
// syncs it to disk: what an owner that adds to a file's end in place writes, at a cost by what it adds, not
// by what the file holds. Answers false, writing nothing, when the file is not as its owner left it
// (missing, another file than identity in its place, another size or end, a link, or a file with a second
// name): the owner then writes it whole (setChangedFileAside first). A failed write puts end back and cuts
// what went past it; where it cannot, the file's size or end is no longer what its owner left, and the next
// call answers false.
Result<bool> replaceFileEnd(const std::filesystem::path& path, const FileIdentity& identity, uint64_t size, std::string_view end,
                            std::string_view replacement);

// For an owner whose file replaceFileEnd found not as it left it, before it writes its own whole: what
// stands at path now is no writing of the owner's, and is moved aside whole (setDamagedFileAside) with a log
// line naming owner, so that the owner's write replaces nothing; nothing to do when path is gone. Answers
// why it cannot be moved: the owner then writes nothing over it.
OptionalError setChangedFileAside(const std::filesystem::path& path, std::string_view owner);

}  // namespace platform
