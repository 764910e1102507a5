#pragma once
// Files the system keeps in its data folder, told apart as missing, there, or there but unusable (it cannot
// be opened for reading and writing: its permissions, its owner, a read-only file system, a folder in its
// place). An unusable file is never to be taken for missing: a fresh one made in its place would replace
// what it holds. Whether contents that were read are damaged is the owner's to judge. Stateless; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {

// Nothing when path is missing or is a regular file this process can open for reading and writing;
// otherwise a "posix" error whose description names the file and why.
OptionalError checkKeptFile(const std::filesystem::path& path);

// The contents of a kept file, an empty optional when it is missing, and checkKeptFile's error when it is
// there but unusable (or fails while being read).
Result<std::optional<Bytes>> readKeptFile(const std::filesystem::path& path);

// Moves a kept file whose contents its owner found damaged to damagedFileAside(file), kept for a look and
// out of the way of a fresh one, with one log line: "<owner>: <file> is damaged (<why>); moved it aside as
// <name> and started a fresh one". When it cannot be moved, logs that and answers why: the owner must then
// neither read nor write it, since a fresh file written in its place would replace it.
OptionalError setDamagedFileAside(const std::filesystem::path& file, std::string_view owner, std::string_view why);

// Looks at everything under folder, changing nothing, and answers the first entry that cannot be used: a
// folder that cannot be listed, entered and written into, a folder standing in one of filePlaces (patterns
// of paths relative to folder, as fnmatch takes them with FNM_PATHNAME, where only a file is ever kept), or
// a file checkKeptFile refuses. Leftovers of an interrupted replacement are passed over
// (removeReplaceLeftovers takes them away). Whether folder itself can hold data is checkWritableFolder's to
// say: a missing folder or one that is no folder passes here.
OptionalError checkKeptFolder(const std::filesystem::path& folder, const std::vector<std::string>& filePlaces = {});

}  // namespace platform
