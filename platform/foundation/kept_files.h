#pragma once
// Files the system keeps in its data folder, told apart as missing, there, or there but unusable (it cannot
// be opened for reading and writing: its permissions, its owner, a read-only file system, a folder, a pipe,
// a device or a link in its place, or it has a second name). A link is never followed, and a file with a
// second name (a hard link, which may stand anywhere on the file system) never written: writes through
// either would land outside the folder. An unusable file is never to be taken for missing: a fresh one made
// in its place would replace what it holds. Every kept file has a bound on its size, past which it is damage
// told from its size alone, never read. Whether contents that were read are damaged is the owner's to judge.
// Any thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {

// Nothing when path is missing or is a regular file (not a link) with one name that this process can open
// for reading and writing; otherwise a "posix" error whose description names the file and why.
OptionalError checkKeptFile(const std::filesystem::path& path);

// The most a kept file may hold, and who keeps it (for the log line when it holds more).
struct KeptFileBound {
    uint64_t maxBytes = 0;
    std::string_view owner;
};

// The contents of a kept file, an empty optional when it is missing, and checkKeptFile's error when it is
// there but unusable (or fails while being read). A file larger than bound.maxBytes is set aside unread
// (setDamagedFileAside) and answered as missing, so that its owner starts a fresh one; when it cannot be
// moved, that is the error.
Result<std::optional<Bytes>> readKeptFile(const std::filesystem::path& path, const KeptFileBound& bound);

// Nothing when bytes, what a writer is about to make path hold, are within bound; otherwise the error it
// answers its caller instead of writing them: written, its next start would set the whole file aside unread,
// every record kept before with it. For each writer of a kept file, with the bound its reader holds to.
OptionalError keptFileFits(const std::filesystem::path& path, uint64_t bytes, const KeptFileBound& bound);

// From now on, a read of a kept file that a stop (stop_request.h) finds under way ends between two of its
// pieces with an error, the rest unread, so that a long read never holds the stop back; its owner then
// takes the file as one it cannot use and leaves it as it is. For a run that ends at once when stopped: one
// that finishes what it is doing first (the screens walk pictures the step it is in) reads every file whole.
void endKeptReadsOnStop();
// Where reads end on a stop and one was asked, the error such a read ends with, naming path; nothing
// otherwise. An owner that goes on record by record with what it read asks between its records, and on an
// error takes the file as one it cannot use, as it takes a read that ended: a stop is answered within a
// record however many the file holds, and never leaves a file half taken in (or rewritten short).
OptionalError keptReadStopped(const std::filesystem::path& path);
// Where reads end on a stop, a moment of a read that a test may stop the run in (stop_request.h).
void passKeptReadPoint(const std::string& where);

// readKeptFile in pieces of at most 64 KiB, handed to piece in order and held nowhere else, for an owner that
// reads record by record. Answers whether the file was there (false: missing, or set aside past its bound).
Result<bool> readKeptFileInPieces(const std::filesystem::path& path, const KeptFileBound& bound,
                                  const std::function<void(std::string_view)>& piece);

// Moves a kept file whose contents its owner found damaged to damagedFileAside(file), kept for a look and
// out of the way of a fresh one, with one log line: "<owner>: <file> is damaged (<why>); moved it aside as
// <name> and started a fresh one". When it cannot be moved, logs that and answers why: the owner must then
// neither read nor write it, since a fresh file written in its place would replace it.
OptionalError setDamagedFileAside(const std::filesystem::path& file, std::string_view owner, std::string_view why);

// Looks at everything under folder, changing nothing, and answers the first entry that cannot be used: a
// folder that cannot be listed, entered and written into, a folder standing in one of filePlaces (patterns
// of paths relative to folder, as fnmatch takes them with FNM_PATHNAME, where only a file is ever kept), a
// link (to anything, or to nothing), or a file checkKeptFile refuses (one with a second name among them).
// Leftovers of an interrupted replacement are passed over (removeReplaceLeftovers takes them away). Whether
// folder itself can hold data is checkWritableFolder's to say: a missing folder or one that is no folder
// passes here.
OptionalError checkKeptFolder(const std::filesystem::path& folder, const std::vector<std::string>& filePlaces = {});

}  // namespace platform
