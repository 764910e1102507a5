#pragma once
// The embedded default's files for the database tree, in one folder: snapshot.json (the whole tree and the
// number of writes it holds) and log (one checksummed line per write since, a JournalFile). A write is appended
// at once, so a killed process keeps it; the server syncs the log before the write's answer goes out, once for
// all the writes made meanwhile. Every few thousand writes a snapshot is written beside, renamed into place, and
// the log starts again. A killed process loses at most the line it was writing, which the next open cuts off.
// Owned by the DatabaseServer and called under its lock.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/database/detail/journal_file.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/detail/update.h"
#include "platform/cloud/database/path.h"
#include "platform/foundation/error.h"

namespace platform::cloud {

class DatabaseLog {
public:
    // Opens (making when missing) the files in folder and answers the tree they hold. A snapshot replaces the
    // log after every snapshotEvery writes. maxFileBytes is what a start reads of either file (one past it is
    // set aside unread), and so what this log lets either hold.
    static Result<std::unique_ptr<DatabaseLog>> open(const std::filesystem::path& folder, uint64_t snapshotEvery, uint64_t maxFileBytes,
                                                     NodePtr& root);
    // What a start reads of either file unless the World's settings say otherwise.
    static constexpr uint64_t kDefaultMaxFileBytes = uint64_t(1) << 30;
    // Syncs what is still unsynced: a clean end leaves everything on disk.
    ~DatabaseLog();
    DatabaseLog(const DatabaseLog&) = delete;
    DatabaseLog& operator=(const DatabaseLog&) = delete;

    // One write: each (path, value) replaces the data at path, all as one change (values already resolved),
    // rootAfter the tree with it. Added to the log, or held by a snapshot of rootAfter that replaces the log
    // when one is due: after snapshotEvery writes, or when the log, or the tree its writes may have made,
    // would pass maxFileBytes. WriteTooLarge, nothing kept, when that snapshot would pass it itself.
    OptionalError append(const NodePuts& puts, const NodePtr& rootAfter);
    // Whether writes were appended since the last sync.
    bool unsynced() const { return file_->unsynced(); }
    // Makes every appended write durable on disk.
    OptionalError sync();

private:
    DatabaseLog(std::filesystem::path folder, std::unique_ptr<JournalFile> file, uint64_t snapshotEvery, uint64_t maxFileBytes,
                uint64_t sequence, uint64_t sinceSnapshot, uint64_t treeBytes);
    OptionalError writeSnapshot(const std::string& text);

    std::filesystem::path folder_;
    std::unique_ptr<JournalFile> file_;
    uint64_t snapshotEvery_;
    uint64_t maxFileBytes_;
    uint64_t sequence_;      // writes made so far
    uint64_t sinceSnapshot_; // writes in the log
    uint64_t treeBytes_;     // the most the snapshot of the tree may take: the last one's and what the log's writes may add
};

}  // namespace platform::cloud
