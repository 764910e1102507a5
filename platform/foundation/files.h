#pragma once
// File helpers for a Device's data: owner-only folders, atomic replacement of a file, whole-file reads.
// Stateless and safe on any thread. Callers confine paths to their own folders before calling.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {

// Creates the folder and any missing parents, owner-only (0700); an existing folder is narrowed to 0700.
// Answers an error when a part of the path is not a folder or cannot be made.
OptionalError ensureFolder(const std::filesystem::path& folder);

// Whether folder can hold data, asked before anything is kept there: a missing folder is made (with its
// parents, as ensureFolder does); an existing one is probed by making and removing a file in it, since its
// permission bits do not tell (the superuser passes them, a read-only file system ignores them), and is
// otherwise left as it is. Answers why it cannot, in words that follow the folder's name: it is not a
// folder, it cannot be made, or no file can be made in it.
OptionalError checkWritableFolder(const std::filesystem::path& folder);

// Where a damaged file is moved aside: the first of file.damaged-1, file.damaged-2, ... that does not exist.
std::filesystem::path damagedFileAside(const std::filesystem::path& file);

// Moves a damaged file to damagedFileAside(file), kept for a look and out of the way of a fresh one, and
// answers where it went.
Result<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file);

// Copies a damaged file to damagedFileAside(file), kept for a look while its owner writes file anew in
// place, and answers where the copy went. Made in the kernel into a temp file that is synced and renamed
// into place, so that a killed process leaves file whole and no partial copy (a leftover of a replacement
// at most); never a second name for file, which would make it unusable (see checkKeptFile).
Result<std::filesystem::path> copyDamagedFileAside(const std::filesystem::path& file);

// How far an atomic write goes before it answers.
enum class Durability {
    // Temp file, fsync, rename, fsync of the folder: the new contents survive a power cut.
    Disk,
    // Temp file and rename only: the new contents survive a killed process, not a power cut.
    Process,
};

// Replaces path with contents in one step: a reader sees the old file or the new one, never a torn mix.
// The file gets exactly the given mode. The folder must exist. On failure the old file is left untouched.
OptionalError writeFileAtomically(const std::filesystem::path& path, const Bytes& contents, mode_t mode = 0600,
                                  Durability durability = Durability::Disk);

// writeFileAtomically for contents made piece by piece, never held whole: fill hands each piece to write,
// and stops with the first error write answers (or one of its own), which leaves the old file untouched; a
// fill that goes on after write failed leaves it untouched all the same.
using PieceWriter = std::function<OptionalError(std::string_view)>;
OptionalError writeFileAtomicallyInPieces(const std::filesystem::path& path, const std::function<OptionalError(const PieceWriter& write)>& fill,
                                          mode_t mode = 0600, Durability durability = Durability::Disk);

// Whether file is the temporary file of a writeFileAtomically whose process ended before its rename
// (<name>.tmp-<pid>-<n>, the pid of no running process): nothing will ever finish or remove it.
bool isReplaceLeftover(const std::filesystem::path& file);

// Removes every leftover of an interrupted replacement (isReplaceLeftover) in folder and below, and
// answers how many went. Only for folders the system owns: it goes by the name alone.
size_t removeReplaceLeftovers(const std::filesystem::path& folder);

// Writes contents into a file that did not exist before, in folder: stem + extension (".pdf"), or, when
// that name is taken, stem-1 + extension, stem-2 + extension and so on (at most 1000 tries). Never
// replaces a file; on failure nothing is left behind. Answers the new file's path; a name that is not one
// plain path component is refused.
Result<std::filesystem::path> writeNewFile(const std::filesystem::path& folder, std::string_view stem,
                                           std::string_view extension, const Bytes& contents, mode_t mode = 0600);

// The whole contents of a regular file, or nothing when it is missing or unreadable.
std::optional<Bytes> readFile(const std::filesystem::path& path);

// Whether name can stand as one component of a path inside a folder without leaving it: not empty, not
// "." or "..", without "/" and without NUL. Ids that come from outside are checked with it before they
// name a file.
bool isPlainPathComponent(std::string_view name);

// An error of the "posix" domain for errno value code, naming the operation and the path.
Error posixError(int code, const std::string& what, const std::filesystem::path& path);

}  // namespace platform
