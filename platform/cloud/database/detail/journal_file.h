#pragma once
// An append-only file of records, one checksummed line each ("<recordChecksum of text> <text>\n"): the form of the
// database's files that grow by one record per change (the server's log, a Device's pending requests). A record
// is written with one write() before append() returns, so a killed process keeps it; sync() makes what was
// written survive a power cut as well. Reading passes over each line that is torn or does not match its
// checksum and keeps every whole one, before and after it. One owner, under its lock; not thread-safe by
// itself, but a sync can run off the lock (see beginSync).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/foundation/kept_files.h"

namespace platform::cloud {

class JournalFile {
public:
    // What read() found: the texts of the file's whole lines, in the order they stand, and the start of each
    // line ended but damaged (its check does not match, or it has none), in the same order; a torn last line
    // (a write the process did not end) is passed over without a word.
    struct Lines {
        std::vector<std::string> records;
        std::vector<std::string> damaged;  // at most kDamagedStartBytes of each
        // Of damaged, the last ones that stand after every whole record: no number after them tells how
        // many records they were.
        size_t damagedAfterLast = 0;
    };
    static constexpr size_t kDamagedStartBytes = 32;
    // Far more than any record a write makes (a member's write is bounded at a fraction of a megabyte): a line
    // longer is no record to read(), whatever it holds, and its owner keeps such a record elsewhere.
    static constexpr size_t kMaxLineBytes = size_t(64) << 20;
    // The line append() makes of a record of textBytes: its checksum, a space, the text and a line break.
    static constexpr uint64_t lineBytes(uint64_t textBytes) { return textBytes + 18; }
    // The file's lines (none when missing). Read in pieces, each record held once. A file past bound.maxBytes
    // is set aside unread and read as missing. A file that is there but cannot be read and written answers an
    // error (DatabaseError::Unavailable) naming it: it is never to be taken for an empty one.
    static Result<Lines> read(const std::filesystem::path& path, const KeptFileBound& bound);

    // A record its owner took of what read() answered, with the number it was written under.
    struct Numbered {
        uint64_t number = 0;
        std::string text;
    };
    // Puts records in the order of their numbers, each once (a line the disk repeated is the same record
    // twice). Answers whether that changed anything: the file holds its records out of their order then.
    static bool putInOrder(std::vector<Numbered>& records);

    // Opens path for appending (making it, owner-only, when missing) holding exactly kept: the records its
    // owner took of what read() answered, in their order. When the file holds more (a torn or damaged line,
    // a record its owner could not use), or holds them out of order (reordered), the file as it was is kept
    // as <file>.damaged-N, and it is written anew with kept alone, with one log line naming the copy and the
    // whole records kept. Errors (DatabaseError::Unavailable) name the file.
    static Result<std::unique_ptr<JournalFile>> open(const std::filesystem::path& path, const std::vector<std::string>& kept,
                                                     bool reordered = false);

    // Syncs what is still unsynced.
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Appends one record (text holds no line break).
    OptionalError append(std::string_view text);
    // Makes every record appended so far durable on disk (fdatasync); nothing to do when none is new.
    OptionalError sync();
    bool unsynced() const { return synced_ != appended_; }

    // A sync in three steps, so that the owner's lock is not held while the disk flushes: begun under the
    // lock (none when nothing is new), run without it (appends may go on meanwhile; they wait for the next
    // sync), ended under the lock again with what running answered. The file must outlive the running.
    struct PendingSync {
        int fd = -1;
        uint64_t appended = 0;  // the records the sync covers: those appended before it began
    };
    std::optional<PendingSync> beginSync() const;
    OptionalError runSync(const PendingSync& pending) const;
    void endSync(const PendingSync& pending, const OptionalError& outcome);
    // Empties the file: its records are kept elsewhere now.
    OptionalError clear();
    uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

private:
    JournalFile(std::filesystem::path path, int fd, uint64_t size);
    Error failure(const std::string& what) const;

    std::filesystem::path path_;
    int fd_;
    uint64_t size_;
    uint64_t appended_ = 0;  // records appended since the file opened
    uint64_t synced_ = 0;    // of them, those known to be on disk (or cut away)
};

}  // namespace platform::cloud
