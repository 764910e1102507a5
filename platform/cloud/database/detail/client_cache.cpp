#include "platform/cloud/database/detail/client_cache.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"

namespace platform::cloud {
namespace {

constexpr const char* kCacheName = "cache.json";
constexpr const char* kRequestsName = "requests.json";
constexpr const char* kJournalName = "requests.log";
constexpr std::string_view kRequestsList = "requests";
// How the journal's record of a request made starts (its members in their order).
constexpr std::string_view kMadeStart = "{\"made\":";
// The journal is folded into the list once it holds this many records more than twice the requests kept, so
// each record costs a bounded share of the rewrites.
constexpr size_t kJournalSlack = 256;
// What a request takes in the files besides its journal record's text: that record's checksum and line break,
// or the members the list's line adds (its key, its check, the request's number, which a restart renumbers),
// so that the unsent requests' limit bounds the list, and the journal's largest record.
constexpr uint64_t kRequestFramingBytes = 64;

std::string journalText(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Through a temporary file and a rename; false (logged) when the old file stays.
bool replaceFile(const std::filesystem::path& path, const std::string& contents, Durability durability) {
    auto error = writeFileAtomically(path, bytesOf(contents), 0600, durability);
    if (error) systemLog("database: cannot write " + path.string() + ": " + error->text());
    return !error;
}

// The whole contents of a kept file (an empty optional when it is missing, or set aside past its bound), or
// nothing when it fails to be read.
std::optional<std::optional<Bytes>> readBytes(const std::filesystem::path& path, uint64_t maxBytes) {
    auto kept = readKeptFile(path, {maxBytes, "database"});
    if (!kept.ok()) {
        systemLog("database: cannot read " + kept.error->description);
        return std::nullopt;
    }
    return std::move(*kept.value);
}

// The unanswered requests a list holds, by key, and what of it could not be read.
struct RequestList {
    std::map<uint64_t, ClientMessage> requests;
    uint64_t sequence = 0;
    bool numbered = false;  // sequence is the one the list was written with
    size_t unreadable = 0;  // records (or lines) that are not whole requests
    bool whole = true;      // the file reads as a list, damaged nowhere between its records
    bool damaged() const { return !whole || unreadable > 0; }
};

// The path a request writes, for a log line.
std::string requestPath(const ClientMessage& message) {
    return std::visit(
        [](const auto& request) -> std::string {
            if constexpr (requires { request.path; }) return request.path;
            return "";
        },
        message);
}

// The number below which a request may have been answered by a record the journal lost or cannot use (0
// when none): numbers missing after the list's own, between two of the journal's whole records, beyond
// those its damaged lines account for, each showing a request made (no answer holds one); doubtful, a
// whole record passed over that is no request made; and answerLast, a damaged line after the last whole
// record that may be an answer, whose number, and the request it answered, no record after it tells: every
// request is in doubt then, unless each whole record is one the list holds already (the journal left as the
// list was written, its last line with it).
uint64_t answersInDoubtBelow(std::vector<uint64_t> numbers, const RequestList& list, uint64_t madeDamaged, uint64_t doubtful,
                             bool answerLast) {
    std::sort(numbers.begin(), numbers.end());
    if (answerLast && (numbers.empty() || numbers.back() > list.sequence)) return std::numeric_limits<uint64_t>::max();
    uint64_t next = list.numbered ? list.sequence + 1 : 0, lost = 0, lastLost = 0;
    for (const uint64_t number : numbers) {
        if (number <= list.sequence) continue;
        if (next != 0 && number > next) {
            lost += number - next;
            lastLost = number - 1;
        }
        next = number + 1;
    }
    const uint64_t below = lost > madeDamaged ? lastLost : 0;
    return doubtful > list.sequence ? std::max(below, doubtful) : below;
}

bool addEntry(RequestList& list, const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_number_unsigned() || !entry.contains("message")) return false;
    auto message = clientMessageFromJson(entry["message"]);
    if (!message.ok()) return false;
    list.requests.emplace(entry["key"].get<uint64_t>(), *message.value);
    return true;
}

// The list: its head {"sequence":n,"check":"…","requests":[, one request a line, each with its check as a
// journal's record carries one, and its end ]}. A byte the disk changed costs that request (or the head, and
// with it the list's number), even where the line still reads.
RequestList readRequestLines(std::string_view text) {
    RequestList list;
    const auto read = readCheckedList(
        text, kRequestsList,
        [&](const nlohmann::json& head) {
            if (!head.contains("sequence") || !head["sequence"].is_number_unsigned()) return false;
            list.sequence = head["sequence"].get<uint64_t>();
            list.numbered = true;
            return true;
        },
        [&](const nlohmann::json& entry) { return addEntry(list, entry); });
    list.unreadable = read.unreadable;
    list.whole = read.whole;
    // A lost head took the numbering with it: the keys still read are the least it reached.
    if (!list.requests.empty()) list.sequence = std::max(list.sequence, list.requests.rbegin()->first);
    return list;
}

// The list as readRequestLines takes it, or, as an older version wrote it, a plain array of messages on one
// line, which read as keys 1, 2, ... By key is the order they were made in. The older form is told by its
// first byte and by its having no line break: the list has several, and a byte the disk changed in it
// never makes it one.
RequestList readRequestList(const Bytes& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.empty() || text.front() != '[' || text.find('\n') != std::string_view::npos) return readRequestLines(text);
    RequestList list;
    auto json = parseBoundedJson(text);
    if (!json.is_array()) {
        // Cut short: the requests before the cut are whole, the one it cut is not (damaged elsewhere, no
        // request can be told apart).
        ++list.unreadable;  // its one line
        json = parseTornJson(text, 1);
        if (!json.is_array()) return list;
    }
    for (const auto& message : json) {
        ++list.sequence;
        if (auto read = clientMessageFromJson(message); read.ok()) list.requests.emplace(list.sequence, *read.value);
        else ++list.unreadable;
    }
    return list;
}

std::string writeRequestList(uint64_t sequence, const std::vector<DatabaseClientCache::SavedRequest>& requests) {
    return checkedListText({{"sequence", sequence}}, kRequestsList, requests.size(), [&](size_t i) {
        return nlohmann::json{{"key", requests[i].key}, {"message", toJson(requests[i].message)}};
    });
}

// A window as the cache file holds it.
nlohmann::json windowJson(const DatabaseClientWindows::Saved& window) {
    return {{"path", window.path.text()}, {"query", window.query}, {"keys", window.keys}};
}

// The cache's tree and what it holds whole; nothing when it is not a cache.
std::optional<DatabaseClientCache::Saved> readCache(const Bytes& bytes) {
    const auto cache = parseBoundedJson(bytes);
    if (!cache.is_object() || !cache.contains("tree") || !cache.contains("complete") || !cache["complete"].is_array()) return std::nullopt;
    auto tree = Node::fromJson(cache["tree"], 0, kMaxTreeDepth);
    if (!tree.ok()) return std::nullopt;
    DatabaseClientCache::Saved saved;
    saved.cache = *tree.value;
    for (const auto& text : cache["complete"]) {
        auto path = text.is_string() ? DatabasePath::parse(text.get<std::string>()) : Result<DatabasePath>{};
        if (path.ok() && path.value) saved.complete.push_back(*path.value);
    }
    for (const auto& window : cache.value("windows", nlohmann::json::array())) {
        if (!window.is_object() || !window.contains("path") || !window["path"].is_string() || !window.contains("query") ||
            !window["query"].is_object() || !window.contains("keys") || !window["keys"].is_array())
            continue;
        auto path = DatabasePath::parse(window["path"].get<std::string>());
        if (!path.ok()) continue;
        DatabaseClientWindows::Saved kept{*path.value, window["query"], {}};
        for (const auto& key : window["keys"]) {
            if (key.is_string() && !validateKey(key.get<std::string>())) kept.keys.push_back(key.get<std::string>());
        }
        saved.windows.push_back(std::move(kept));
    }
    return saved;
}

// The cache file's text: its tree, the locations it holds whole and its windows.
std::string cacheText(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                      const std::vector<DatabaseClientWindows::Saved>& windows) {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& path : complete) paths.push_back(path.text());
    nlohmann::json windowList = nlohmann::json::array();
    for (const auto& window : windows) windowList.push_back(windowJson(window));
    return nlohmann::json{{"tree", cache->toJson()}, {"complete", paths}, {"windows", windowList}}.dump();
}

// What the value at path adds at most to a tree's text: its own, and each key leading to it as an object's
// member (its name, colon, braces and a comma), as though it shared none with what the tree holds already.
uint64_t placedBytes(const NodePtr& value, const DatabasePath& path) {
    if (value->isNull()) return 0;
    uint64_t bytes = value->toJson().dump().size();
    for (const auto& key : path.keys()) bytes += nlohmann::json(key).dump().size() + 4;
    return bytes;
}

// The part of a cache that fits in maxBytes: each location held whole and each window, in their order, kept
// with its values if it fits, left out whole if not, so that no location or window is kept torn.
struct FittedCache {
    NodePtr cache = Node::null();
    std::vector<DatabasePath> complete;
    std::vector<DatabaseClientWindows::Saved> windows;
};
FittedCache fitCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                     const std::vector<DatabaseClientWindows::Saved>& windows, uint64_t maxBytes) {
    FittedCache fitted;
    uint64_t bytes = cacheText(Node::null(), {}, {}).size();
    const auto held = [&](const DatabasePath& path) {
        return std::any_of(fitted.complete.begin(), fitted.complete.end(), [&](const DatabasePath& kept) { return kept.contains(path); });
    };
    for (const auto& path : complete) {
        // Within a location kept whole, its value is there already.
        const bool within = held(path);
        const NodePtr value = within ? Node::null() : nodeAt(cache, path);
        const uint64_t more = nlohmann::json(path.text()).dump().size() + 1 + placedBytes(value, path);
        if (bytes + more > maxBytes) continue;
        bytes += more;
        if (!within) fitted.cache = nodeWithValueAt(fitted.cache, path, value);
        fitted.complete.push_back(path);
    }
    for (const auto& window : windows) {
        std::vector<std::pair<DatabasePath, NodePtr>> values;
        uint64_t more = windowJson(window).dump().size() + 1;
        if (!held(window.path)) {
            for (const auto& key : window.keys) {
                const DatabasePath path = window.path.child(key);
                values.emplace_back(path, nodeAt(cache, path));
                more += placedBytes(values.back().second, path);
            }
        }
        if (bytes + more > maxBytes) continue;
        bytes += more;
        for (const auto& [path, value] : values) fitted.cache = nodeWithValueAt(fitted.cache, path, value);
        fitted.windows.push_back(window);
    }
    return fitted;
}

// The journal's record of a request made.
std::string madeRecord(uint64_t key, const ClientMessage& message) {
    return journalText({{"sequence", key}, {"made", toJson(message)}});
}

}  // namespace

DatabaseClientCache::DatabaseClientCache(std::filesystem::path folder, uint64_t maxUnsentBytes, uint64_t maxCacheBytes)
    : folder_(std::move(folder)), maxUnsentBytes_(maxUnsentBytes), maxFileBytes_(maxFileBytes(maxUnsentBytes)), maxCacheBytes_(maxCacheBytes) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ::chmod(folder_.c_str(), 0700);
}

DatabaseClientCache::Saved DatabaseClientCache::load() {
    // Read as missing, each would be replaced by what this run keeps, and the requests it holds lost.
    for (const char* name : {kCacheName, kRequestsName, kJournalName}) {
        if (auto error = checkKeptFile(folder_ / name)) {
            systemLog("database: the saved state cannot be used and is left as it is, nothing is kept on disk: " +
                      error->description);
            return unusable();
        }
    }
    Saved saved;
    // One past its limit (an older version's, or one kept under a higher limit) is set aside, once, and fetched again.
    const auto cacheBytes = readBytes(folder_ / kCacheName, maxCacheBytes_);
    if (!cacheBytes) return unusable();
    if (*cacheBytes) {
        if (auto cache = readCache(**cacheBytes)) saved = std::move(*cache);
        // A cache is fetched again; kept aside all the same, for a look at what damaged it. One that cannot be
        // moved is left where it is and the run goes on: the folder that refuses the move refuses the cache's
        // write anew too, and the journal, written in place, still keeps the requests.
        // Logged there either way.
        else (void)setDamagedFileAside(folder_ / kCacheName, "database", "not a cache");
    }

    const auto listBytes = readBytes(folder_ / kRequestsName, maxFileBytes_);
    if (!listBytes) return unusable();
    RequestList list = *listBytes ? readRequestList(**listBytes) : RequestList{};
    std::map<uint64_t, ClientMessage>& requests = list.requests;
    sequence_ = list.sequence;

    const auto journalPath = folder_ / kJournalName;
    bool listReplaced = false;
    // Cut to nothing, its requests would be gone.
    const auto unreadJournal = [&](const Error& error) {
        systemLog("database: cannot read the request journal, nothing is kept on disk: " + error.text());
        return unusable();
    };
    auto lines = JournalFile::read(journalPath, {maxFileBytes_, "database"});
    if (!lines.ok()) return unreadJournal(*lines.error);
    const std::string listDamage = std::to_string(list.requests.size()) + " whole requests kept, " +
                                   std::to_string(list.unreadable) + " lines torn or unreadable";

    // The journal's records after the list's: a request made, or the answer that ends one, replayed in the
    // order they were made (a record the disk put out of its place, or repeated, is replayed in its place).
    // Records the list already holds (the journal was not yet emptied when the process ended) are passed
    // over; so is a record that is neither, and the journal is written anew without it.
    std::vector<JournalFile::Numbered> records;
    std::vector<uint64_t> numbers;  // of each whole record that has one, taken or passed over
    uint64_t doubtful = 0;          // the last record passed over that may have been an answer
    passKeptReadPoint("the records of " + journalPath.string() + " read");
    for (auto& text : lines.value->records) {
        if (auto stopped = keptReadStopped(journalPath)) return unreadJournal(*stopped);
        const auto json = parseBoundedJson(text);
        if (!json.is_object() || !json.contains("sequence") || !json["sequence"].is_number_unsigned()) continue;
        const auto number = json["sequence"].get<uint64_t>();
        numbers.push_back(number);
        const bool made = json.contains("made") && clientMessageFromJson(json["made"]).ok();
        const bool answered = json.contains("answered") && json["answered"].is_number_unsigned();
        if (!made && !answered) {
            // A request made that does not read is that request lost; anything else may have answered one.
            if (!json.contains("made")) doubtful = std::max(doubtful, number);
            continue;
        }
        records.push_back({number, std::move(text)});
    }
    const auto& damaged = lines.value->damaged;
    const auto isMade = [](const std::string& start) { return start.starts_with(kMadeStart); };
    const auto madeDamaged = static_cast<uint64_t>(std::count_if(damaged.begin(), damaged.end(), isMade));
    const bool answerLast = !std::all_of(damaged.end() - static_cast<std::ptrdiff_t>(lines.value->damagedAfterLast), damaged.end(), isMade);
    lines.value.reset();
    const bool reordered = JournalFile::putInOrder(records);
    for (const auto& record : records) {
        if (auto stopped = keptReadStopped(journalPath)) return unreadJournal(*stopped);
        if (record.number <= list.sequence) continue;
        const auto json = parseBoundedJson(record.text);
        if (json.contains("made")) {
            requests.emplace(record.number, *clientMessageFromJson(json["made"]).value);
        } else {
            requests.erase(json["answered"].get<uint64_t>());
        }
    }
    if (!records.empty()) sequence_ = std::max(sequence_, records.back().number);
    if (auto stopped = keptReadStopped(journalPath)) return unreadJournal(*stopped);
    // Once both files are taken in (a stop leaves them as they are), before anything replaces the list, and
    // before the requests still read in it go out.
    if (list.damaged()) {
        if (setDamagedFileAside(folder_ / kRequestsName, "database", listDamage)) return unusable();
        listReplaced = true;
    }
    // A request made before a record the journal lost, or holds but cannot use, may have been answered by
    // it: sent again, it would overwrite what others wrote since. It is not sent; the journal as it was is
    // kept aside.
    const uint64_t inDoubt = answersInDoubtBelow(std::move(numbers), list, madeDamaged, doubtful, answerLast);
    std::string unsent;
    for (auto it = requests.begin(); it != requests.end() && it->first < inDoubt; it = requests.erase(it)) {
        unsent += (unsent.empty() ? "" : ", ") + requestPath(it->second);
    }
    if (!unsent.empty()) {
        systemLog("database: " + journalPath.string() + " lost a record that may have answered a request made before it; not sent again: " +
                  unsent);
    }
    std::vector<std::string> kept;
    kept.reserve(records.size());
    for (auto& record : records) kept.push_back(std::move(record.text));
    records.clear();
    journaled_ = kept.size();
    if (auto journal = JournalFile::open(journalPath, kept, reordered); journal.ok()) {
        journal_ = std::move(*journal.value);
    } else {
        systemLog("database: keeping the requests without a journal: " + journal.error->text());
    }
    for (auto& [key, message] : requests) {
        keep(key, message);
        saved.requests.push_back({key, std::move(message)});
    }
    // Folded into the list at each start: a list set aside is written anew at once, and the journal holds
    // only what this run adds.
    if (listReplaced || journaled_ > 0) replaceRequests(saved.requests);
    return saved;
}

DatabaseClientCache::Saved DatabaseClientCache::unusable() {
    unusable_ = true;
    return Saved{};
}

Result<uint64_t> DatabaseClientCache::requestMade(const ClientMessage& message) {
    const std::string record = madeRecord(sequence_ + 1, message);
    // Kept, it would take the files past what a start reads, and every request they hold would be set aside.
    if (keptBytes_ + record.size() + kRequestFramingBytes > maxUnsentBytes_) {
        return Result<uint64_t>::failure(databaseError(
            DatabaseError::UnsentWritesFull, "Too many unsent writes: with this one they would pass the limit of " +
                                                 std::to_string(maxUnsentBytes_) + " bytes kept on the device"));
    }
    const uint64_t key = ++sequence_;
    appendRecord(record);
    keep(key, message);
    return Result<uint64_t>::success(key);
}

void DatabaseClientCache::keep(uint64_t key, const ClientMessage& message) {
    const uint64_t bytes = madeRecord(key, message).size() + kRequestFramingBytes;
    keptBytes_ += bytes - std::exchange(kept_[key], bytes);
}

void DatabaseClientCache::requestAnswered(uint64_t key) {
    appendRecord(journalText({{"sequence", ++sequence_}, {"answered", key}}));
    keptBytes_ -= kept_[key];
    kept_.erase(key);
}

void DatabaseClientCache::appendRecord(const std::string& text) {
    if (unusable_) return;
    ++journaled_;
    // Past what a start reads, the journal would be set aside with the requests it holds: the list is written
    // anew instead, with the change, and the journal starts again.
    // A line past what the journal reads as one is no request to it: the list holds it instead.
    const bool full = journal_ && (journal_->size() + text.size() + kRequestFramingBytes > maxFileBytes_ ||
                                   JournalFile::lineBytes(text.size()) > JournalFile::kMaxLineBytes);
    OptionalError error = journal_ && !full ? journal_->append(text) : std::nullopt;
    if (error) systemLog("database: cannot add to the request journal: " + error->text());
    // Without a journal, the list is rewritten at every change instead.
    if (!journal_ || full || error) unjournaled_ = true;
}

bool DatabaseClientCache::compactionDue() const {
    return !unusable_ && (unjournaled_ || journaled_ > kJournalSlack + 2 * kept_.size());
}

std::optional<JournalFile::PendingSync> DatabaseClientCache::beginJournalSync() const {
    return journal_ ? journal_->beginSync() : std::nullopt;
}

OptionalError DatabaseClientCache::runJournalSync(const JournalFile::PendingSync& pending) const {
    return journal_->runSync(pending);
}

void DatabaseClientCache::endJournalSync(const JournalFile::PendingSync& pending, const OptionalError& outcome) {
    if (outcome) systemLog("database: cannot sync the request journal: " + outcome->text());
    journal_->endSync(pending, outcome);
}

void DatabaseClientCache::replaceRequests(const std::vector<SavedRequest>& requests) {
    const std::string list = writeRequestList(sequence_, requests);
    // Only files an older version kept hold this much: a start would set such a list aside, so the journal
    // goes on holding them.
    if (list.size() > maxFileBytes_) {
        systemLog("database: the unsent requests are past what a start reads of " + (folder_ / kRequestsName).string() +
                  ", left in the journal");
        return;
    }
    // On disk before the journal it replaces is emptied.
    if (!replaceFile(folder_ / kRequestsName, list, Durability::Disk)) return;
    kept_.clear();
    keptBytes_ = 0;
    for (const auto& request : requests) keep(request.key, request.message);
    journaled_ = 0;
    unjournaled_ = !journal_;
    if (journal_) {
        if (auto error = journal_->clear()) systemLog("database: cannot empty the request journal: " + error->text());
    }
}

void DatabaseClientCache::saveCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                                    const std::vector<DatabaseClientWindows::Saved>& windows) {
    if (unusable_) return;
    // Not synced: a cache lost to a power cut (or left damaged, and then ignored) is fetched again.
    std::string text = cacheText(cache, complete, windows);
    if (text.size() > maxCacheBytes_) {
        // Past what a start reads, it would be set aside at the next start: what fits is kept instead.
        const FittedCache fitted = fitCache(cache, complete, windows, maxCacheBytes_);
        systemLog("database: the cache is past its limit of " + std::to_string(maxCacheBytes_) +
                  " bytes; left out of it, fetched again when next listened to: " +
                  std::to_string(complete.size() - fitted.complete.size()) + " of " + std::to_string(complete.size()) +
                  " locations held whole and " + std::to_string(windows.size() - fitted.windows.size()) + " of " +
                  std::to_string(windows.size()) + " windows");
        text = cacheText(fitted.cache, fitted.complete, fitted.windows);
    }
    replaceFile(folder_ / kCacheName, text, Durability::Process);
}

}  // namespace platform::cloud
