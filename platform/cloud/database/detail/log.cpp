#include "platform/cloud/database/detail/log.h"

#include <algorithm>
#include <string>
#include <vector>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"

namespace platform::cloud {
namespace {

constexpr const char* kSnapshotName = "snapshot.json";
constexpr const char* kLogName = "log";
constexpr std::string_view kOwner = "database";
// The most a write's record may add to the tree's text: each key of a path written is an object's member in
// the tree ("key":{...}, five bytes more than the key) and takes its length and a slash in the record, and
// the value takes its own text in both; so a record never adds four times its length.
constexpr uint64_t kTreeBytesPerRecordByte = 4;

std::string snapshotText(uint64_t sequence, const NodePtr& root) {
    return nlohmann::json{{"sequence", sequence}, {"tree", root->toJson()}}.dump();
}

std::optional<NodePuts> readPuts(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("puts") || !record["puts"].is_array()) return std::nullopt;
    NodePuts puts;
    for (const auto& put : record["puts"]) {
        if (!put.is_array() || put.size() != 2 || !put[0].is_string()) return std::nullopt;
        auto path = DatabasePath::parse(put[0].get<std::string>());
        auto value = Node::fromJson(put[1], 0, kMaxTreeDepth);
        if (!path.ok() || !value.ok()) return std::nullopt;
        puts.emplace_back(*path.value, *value.value);
    }
    return puts;
}

struct Loaded {
    NodePtr root = Node::null();
    uint64_t sequence = 0;
    uint64_t bytes = 0;  // the snapshot's
};

// The snapshot's tree, or an empty tree when there is none. A damaged snapshot is kept aside, never
// overwritten; one that is there but cannot be used is an error: read as none, the next snapshot would
// replace it.
Result<Loaded> readSnapshot(const std::filesystem::path& folder, uint64_t maxBytes) {
    const auto path = folder / kSnapshotName;
    const auto kept = readKeptFile(path, {maxBytes, kOwner});
    if (!kept.ok()) return Result<Loaded>::failure(databaseError(DatabaseError::Unavailable, kept.error->description));
    Loaded loaded;
    if (!*kept.value) return Result<Loaded>::success(loaded);
    const Bytes& bytes = **kept.value;
    loaded.bytes = bytes.size();
    const auto json = parseBoundedJson(bytes);
    if (!json.is_discarded() && json.contains("sequence") && json["sequence"].is_number_unsigned() && json.contains("tree")) {
        if (auto tree = Node::fromJson(json["tree"], 0, kMaxTreeDepth); tree.ok()) {
            loaded.root = *tree.value;
            loaded.sequence = json["sequence"].get<uint64_t>();
            return Result<Loaded>::success(loaded);
        }
    }
    const auto aside = moveDamagedFileAside(path);
    if (!aside.ok()) {
        return Result<Loaded>::failure(databaseError(DatabaseError::Unavailable, "The snapshot " + path.string() +
                                                                                     " is damaged and cannot be moved aside: " + aside.error->text()));
    }
    systemLog("database: the snapshot " + path.string() + " is damaged; kept as " + aside.value->string());
    return Result<Loaded>::success(loaded);
}

}  // namespace

Result<std::unique_ptr<DatabaseLog>> DatabaseLog::open(const std::filesystem::path& folder, uint64_t snapshotEvery, uint64_t maxFileBytes,
                                                       NodePtr& root) {
    using R = Result<std::unique_ptr<DatabaseLog>>;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    // Both files are looked at before either is changed.
    const auto logPath = folder / kLogName;
    auto logRead = JournalFile::read(logPath, {maxFileBytes, kOwner});
    if (!logRead.ok()) return R::failure(*logRead.error);
    auto snapshot = readSnapshot(folder, maxFileBytes);
    if (!snapshot.ok()) return R::failure(*snapshot.error);
    Loaded loaded = std::move(*snapshot.value);

    // Replays the log's whole records after the snapshot, in the order they were written; one that is not a
    // write is passed over, and the file written anew without it. Those the snapshot holds already stand
    // first (the process ended before it emptied the log) and are passed over.
    std::vector<JournalFile::Numbered> records;
    NodePtr replayed = loaded.root;
    uint64_t sequence = loaded.sequence;
    bool inOrder = true;
    passKeptReadPoint("the records of " + logPath.string() + " read");
    for (auto& text : logRead.value->records) {
        if (auto stopped = keptReadStopped(logPath)) return R::failure(databaseError(DatabaseError::Unavailable, stopped->description));
        const auto record = parseBoundedJson(text);
        const auto puts = readPuts(record);
        if (!puts || !record.contains("sequence") || !record["sequence"].is_number_unsigned()) continue;
        const auto number = record["sequence"].get<uint64_t>();
        inOrder = inOrder && (records.empty() || number > records.back().number);
        // Replayed as read while in order, which the disk almost always leaves it in.
        if (inOrder && number > sequence) {
            replayed = applyPuts(replayed, *puts);
            sequence = number;
        }
        records.push_back({number, std::move(text)});
    }
    logRead.value.reset();
    // Out of order, a write replayed before one made earlier would be undone by it: all again, in order.
    const bool reordered = JournalFile::putInOrder(records);
    if (reordered) {
        replayed = loaded.root;
        sequence = loaded.sequence;
        for (const auto& record : records) {
            if (record.number <= sequence) continue;
            replayed = applyPuts(replayed, *readPuts(parseBoundedJson(record.text)));
            sequence = record.number;
        }
    }
    if (auto stopped = keptReadStopped(logPath)) return R::failure(databaseError(DatabaseError::Unavailable, stopped->description));
    std::vector<std::string> kept;
    kept.reserve(records.size());
    uint64_t treeBytes = std::max<uint64_t>(loaded.bytes, snapshotText(0, Node::null()).size());
    for (auto& record : records) {
        treeBytes += kTreeBytesPerRecordByte * record.text.size();
        kept.push_back(std::move(record.text));
    }
    records.clear();
    auto file = JournalFile::open(logPath, kept, reordered);
    if (!file.ok()) return R::failure(*file.error);
    const uint64_t lines = kept.size();
    root = replayed;
    return R::success(std::unique_ptr<DatabaseLog>(new DatabaseLog(folder, std::move(*file.value), std::max<uint64_t>(snapshotEvery, 1),
                                                                   maxFileBytes, sequence, lines, treeBytes)));
}

DatabaseLog::DatabaseLog(std::filesystem::path folder, std::unique_ptr<JournalFile> file, uint64_t snapshotEvery, uint64_t maxFileBytes,
                         uint64_t sequence, uint64_t sinceSnapshot, uint64_t treeBytes)
    : folder_(std::move(folder)),
      file_(std::move(file)),
      snapshotEvery_(snapshotEvery),
      maxFileBytes_(maxFileBytes),
      sequence_(sequence),
      sinceSnapshot_(sinceSnapshot),
      treeBytes_(treeBytes) {}

DatabaseLog::~DatabaseLog() {
    if (auto error = sync()) systemLog("database: " + error->text());
}

OptionalError DatabaseLog::append(const NodePuts& puts, const NodePtr& rootAfter) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [path, value] : puts) list.push_back({path.text(), value->toJson()});
    const std::string record = nlohmann::json{{"sequence", sequence_ + 1}, {"puts", list}}.dump();
    // Past what a start reads, a file would be set aside whole, every write it holds with it, and a line past
    // what it reads as one is no write to it: the tree is written as a snapshot, which holds this write,
    // while it fits.
    const uint64_t line = JournalFile::lineBytes(record.size());
    const bool logFull = file_->size() + line > maxFileBytes_ || line > JournalFile::kMaxLineBytes;
    const bool treeMayPass = treeBytes_ + kTreeBytesPerRecordByte * record.size() > maxFileBytes_;
    if (sinceSnapshot_ + 1 >= snapshotEvery_ || logFull || treeMayPass) {
        const std::string snapshot = snapshotText(sequence_ + 1, rootAfter);
        if (auto error = keptFileFits(folder_ / kSnapshotName, snapshot.size(), {maxFileBytes_, kOwner})) {
            return databaseError(DatabaseError::WriteTooLarge, "The database cannot keep this write: " + error->description);
        }
        if (auto error = writeSnapshot(snapshot)) {
            // The log holds the write instead, while it can: the snapshot is due again at the next one.
            if (logFull) return error;
            systemLog("database: " + error->text());
        } else {
            ++sequence_;
            treeBytes_ = snapshot.size();
            return std::nullopt;
        }
    }
    if (auto error = file_->append(record)) return error;
    ++sequence_;
    ++sinceSnapshot_;
    treeBytes_ += kTreeBytesPerRecordByte * record.size();
    return std::nullopt;
}

OptionalError DatabaseLog::writeSnapshot(const std::string& text) {
    if (auto error = writeFileAtomically(folder_ / kSnapshotName, bytesOf(text), 0600, Durability::Disk)) {
        return databaseError(DatabaseError::Unavailable, "Cannot write the snapshot: " + error->text());
    }
    sinceSnapshot_ = 0;
    // The snapshot holds every logged write now; a crash before this cut only replays lines it already holds.
    if (auto error = file_->clear()) systemLog("database: " + error->text());
    return std::nullopt;
}

OptionalError DatabaseLog::sync() { return file_->sync(); }

}  // namespace platform::cloud
