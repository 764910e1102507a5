#pragma once
// A Device's database state on disk while offline persistence is on, in <library>/database: the confirmed cache
// with the locations it holds whole (so listeners are answered from it after a restart, even offline) and the
// requests the server has not answered yet (so they still go out, in order). A cache or a list damaged on the
// disk is moved aside as <file>.damaged-N with one log line: the cache is fetched again, and every request
// still whole in the list is kept (the list holds one request a line, so damage costs only the lines it
// touches); the journal's records are replayed in the order they were made, wherever the disk put them, and
// a request whose answer may be among the records it lost is not sent again, lest it overwrite what others
// wrote since. The cache file is replaced whole,
// through a temporary file and a rename, so a killed process leaves the old or the new copy (it is not synced:
// after a power cut a lost or damaged cache is fetched again); it is held to a limit in bytes, which a start
// reads it to, by leaving out whole the locations and windows past it (fetched again when next listened to). The requests are a list
// (requests.json) and a journal beside it (requests.log): a request made and a request answered append one
// line each, written before the client sends the request or hands out its answer, so a Device killed at any
// moment restarts with exactly the requests it had made and not seen answered. The client syncs the journal
// once for each batch of requests made, online or not, so a power cut loses none once its batch is synced;
// it may send again a request whose answer came just before the cut. When the journal has
// grown well past the list, or a record would take it past what a start reads, and at each start, the list is
// written anew and the journal starts again. The unsent requests are held to a limit in bytes (a request past
// it is refused and nothing is kept of it), and a start reads each file up to that limit and 4 KiB: the list
// holds the unsent requests alone, so neither file grows past what a start reads. When one of the
// files is there but cannot be used, none is read or written: the client runs without them, and they stay
// as they are. Owned by the DatabaseClient, used under its lock.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/cloud/database/detail/client_windows.h"
#include "platform/cloud/database/detail/journal_file.h"
#include "platform/cloud/database/detail/messages.h"
#include "platform/cloud/database/detail/tree_node.h"
#include "platform/cloud/database/path.h"

namespace platform::cloud {

class DatabaseClientCache {
public:
    // A request kept on disk, under the key it was saved with (its record's number, unique across restarts).
    struct SavedRequest {
        uint64_t key = 0;
        ClientMessage message;
    };
    struct Saved {
        NodePtr cache = Node::null();
        std::vector<DatabasePath> complete;
        std::vector<SavedRequest> requests;  // in the order they were made
        std::vector<DatabaseClientWindows::Saved> windows;
    };

    // Some thirty of the largest writes the server takes, or tens of thousands of a conversation's messages;
    // a start reads both files at their bound in a few seconds, well within the launch's time.
    static constexpr uint64_t kDefaultMaxUnsentBytes = uint64_t(8) << 20;
    // What a start reads of each file when the unsent requests are held to maxUnsentBytes: those and the
    // list's head and end.
    static constexpr uint64_t maxFileBytes(uint64_t maxUnsentBytes) { return maxUnsentBytes + 4096; }
    // The cache file's limit, and what a start reads of it: a start takes in a cache this size, of the smallest
    // values, in a few seconds, well within the launch's time.
    static constexpr uint64_t kDefaultMaxCacheBytes = uint64_t(8) << 20;

    // maxUnsentBytes bounds what the unsent requests take in the files, maxCacheBytes the cache file.
    explicit DatabaseClientCache(std::filesystem::path folder, uint64_t maxUnsentBytes = kDefaultMaxUnsentBytes,
                                 uint64_t maxCacheBytes = kDefaultMaxCacheBytes);

    // What the files hold; unreadable parts are left out (and logged), never guessed at. Called once, first.
    Saved load();
    // Keeps a request the server has not answered; answers the key that ends it, or DatabaseError::UnsentWritesFull
    // (nothing kept) when the unsent requests would pass their limit with it.
    Result<uint64_t> requestMade(const ClientMessage& message);
    void requestAnswered(uint64_t key);
    // Whether the journal has grown enough that the client should rewrite the list with replaceRequests().
    bool compactionDue() const;
    // Writes the unanswered requests as the list and empties the journal.
    void replaceRequests(const std::vector<SavedRequest>& requests);
    // Makes the journal's records durable on disk (they survive a killed process as soon as they are
    // written; this makes them survive a power cut too), in JournalFile's three steps so that the client's
    // lock is free while the disk flushes: begin and end under it, run without it. A failure is logged.
    std::optional<JournalFile::PendingSync> beginJournalSync() const;
    OptionalError runJournalSync(const JournalFile::PendingSync& pending) const;
    void endJournalSync(const JournalFile::PendingSync& pending, const OptionalError& outcome);
    // Replaces the cache file, leaving out, whole, the locations and windows that would take it past its limit.
    void saveCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                   const std::vector<DatabaseClientWindows::Saved>& windows);

private:
    void appendRecord(const std::string& text);
    // Marks the files as unusable and answers nothing saved.
    Saved unusable();
    void keep(uint64_t key, const ClientMessage& message);

    std::filesystem::path folder_;
    uint64_t maxUnsentBytes_;
    uint64_t maxFileBytes_;                 // what a start reads of each request file
    uint64_t maxCacheBytes_;
    std::unique_ptr<JournalFile> journal_;  // null when it cannot be opened: requests then live in the list only
    uint64_t sequence_ = 0;                 // the number of the last record, in the list or the journal
    std::map<uint64_t, uint64_t> kept_;     // the requests the files hold, by key: the bytes each takes in them
    uint64_t keptBytes_ = 0;                // their sum
    size_t journaled_ = 0;                  // records in the journal
    bool unjournaled_ = false;              // a change the journal could not keep: the list must be rewritten
    bool unusable_ = false;                 // a file is there but cannot be used: nothing is read or written
};

}  // namespace platform::cloud
