#include "platform/cloud/database/detail/client_cache.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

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
// The journal is folded into the list once it holds this many records more than twice the requests kept, so
// each record costs a bounded share of the rewrites.
constexpr size_t kJournalSlack = 256;
// Past these, a file is damage: a phone's cache and the requests it makes offline are far smaller, and a
// file this size is not read.
constexpr uint64_t kMaxCacheBytes = uint64_t(256) << 20;
constexpr uint64_t kMaxRequestsBytes = uint64_t(256) << 20;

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
    size_t unreadable = 0;  // records (or lines) that are not whole requests
    bool whole = true;      // the file reads as a list, damaged nowhere between its records
    bool damaged() const { return !whole || unreadable > 0; }
};

bool addEntry(RequestList& list, const nlohmann::json& entry) {
    if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_number_unsigned() || !entry.contains("message")) return false;
    auto message = clientMessageFromJson(entry["message"]);
    if (!message.ok()) return false;
    list.requests.emplace(entry["key"].get<uint64_t>(), *message.value);
    return true;
}

// The list: its head {"sequence":n,"requests":[, one request a line, each with its check as a journal's record
// carries one, and its end ]}. A byte the disk changed costs that request, even where the line still reads.
RequestList readRequestLines(std::string_view text) {
    RequestList list;
    const auto read = readCheckedList(
        text, kRequestsList,
        [&](const nlohmann::json& head) {
            if (!head.contains("sequence") || !head["sequence"].is_number_unsigned()) return false;
            list.sequence = head["sequence"].get<uint64_t>();
            return true;
        },
        [&](const nlohmann::json& entry) { return addEntry(list, entry); });
    list.unreadable = read.unreadable;
    list.whole = read.whole;
    // A lost head took the numbering with it: the keys still read are the least it reached.
    if (!list.requests.empty()) list.sequence = std::max(list.sequence, list.requests.rbegin()->first);
    return list;
}

// The list as readRequestLines takes it, or, as an older version wrote it, a plain array of messages, which
// read as keys 1, 2, ... By key is the order they were made in.
RequestList readRequestList(const Bytes& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.empty() || text.front() != '[') return readRequestLines(text);
    RequestList list;
    const auto json = parseBoundedJson(text);
    if (!json.is_array()) {
        ++list.unreadable;  // its one line, torn or damaged: none of its requests can be told apart
        return list;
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

}  // namespace

DatabaseClientCache::DatabaseClientCache(std::filesystem::path folder) : folder_(std::move(folder)) {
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
    const auto cacheBytes = readBytes(folder_ / kCacheName, kMaxCacheBytes);
    if (!cacheBytes) return unusable();
    if (*cacheBytes) {
        if (auto cache = readCache(**cacheBytes)) saved = std::move(*cache);
        // A cache is fetched again; kept aside all the same, for a look at what damaged it.
        else if (setDamagedFileAside(folder_ / kCacheName, "database", "not a cache")) return unusable();
    }

    const auto listBytes = readBytes(folder_ / kRequestsName, kMaxRequestsBytes);
    if (!listBytes) return unusable();
    RequestList list = *listBytes ? readRequestList(**listBytes) : RequestList{};
    std::map<uint64_t, ClientMessage>& requests = list.requests;
    sequence_ = list.sequence;

    // The journal's records after the list's: a request made, or the answer that ends one. Records the list
    // already holds (the journal was not yet emptied when the process ended) are passed over; so is a record
    // that is neither, and the journal is written anew without it.
    const auto journalPath = folder_ / kJournalName;
    bool listReplaced = false;
    auto records = JournalFile::read(journalPath, {kMaxRequestsBytes, "database"});
    if (!records.ok()) {
        // Cut to nothing, its requests would be gone.
        systemLog("database: cannot read the request journal, nothing is kept on disk: " + records.error->text());
        return unusable();
    }
    // Before anything replaces it, and before the requests still read in it go out.
    if (list.damaged()) {
        const std::string why = std::to_string(list.requests.size()) + " whole requests kept, " +
                                std::to_string(list.unreadable) + " lines torn or unreadable";
        if (setDamagedFileAside(folder_ / kRequestsName, "database", why)) return unusable();
        listReplaced = true;
    }
    std::vector<std::string> kept;
    for (auto& text : *records.value) {
        const auto json = parseBoundedJson(text);
        if (!json.is_object() || !json.contains("sequence") || !json["sequence"].is_number_unsigned()) continue;
        const auto sequence = json["sequence"].get<uint64_t>();
        if (json.contains("made")) {
            auto message = clientMessageFromJson(json["made"]);
            if (!message.ok()) continue;
            if (sequence > sequence_) requests.emplace(sequence, *message.value);
        } else if (json.contains("answered") && json["answered"].is_number_unsigned()) {
            if (sequence > sequence_) requests.erase(json["answered"].get<uint64_t>());
        } else {
            continue;
        }
        sequence_ = std::max(sequence_, sequence);
        kept.push_back(std::move(text));
    }
    records.value.reset();
    journaled_ = kept.size();
    if (auto journal = JournalFile::open(journalPath, kept); journal.ok()) {
        journal_ = std::move(*journal.value);
    } else {
        systemLog("database: keeping the requests without a journal: " + journal.error->text());
    }
    for (auto& [key, message] : requests) saved.requests.push_back({key, std::move(message)});
    kept_ = saved.requests.size();
    // Folded into the list at each start: a list set aside is written anew at once, and the journal holds
    // only what this run adds.
    if (listReplaced || journaled_ > 0) replaceRequests(saved.requests);
    return saved;
}

DatabaseClientCache::Saved DatabaseClientCache::unusable() {
    unusable_ = true;
    return Saved{};
}

uint64_t DatabaseClientCache::requestMade(const ClientMessage& message) {
    const uint64_t key = ++sequence_;
    appendRecord({{"sequence", key}, {"made", toJson(message)}});
    ++kept_;
    return key;
}

void DatabaseClientCache::requestAnswered(uint64_t key) {
    appendRecord({{"sequence", ++sequence_}, {"answered", key}});
    if (kept_ > 0) --kept_;
}

void DatabaseClientCache::appendRecord(const nlohmann::json& record) {
    if (unusable_) return;
    ++journaled_;
    OptionalError error = journal_ ? journal_->append(journalText(record)) : std::nullopt;
    if (error) systemLog("database: cannot add to the request journal: " + error->text());
    // Without a journal, the list is rewritten at every change instead.
    if (!journal_ || error) unjournaled_ = true;
}

bool DatabaseClientCache::compactionDue() const {
    return !unusable_ && (unjournaled_ || journaled_ > kJournalSlack + 2 * kept_);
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
    // On disk before the journal it replaces is emptied.
    if (!replaceFile(folder_ / kRequestsName, writeRequestList(sequence_, requests), Durability::Disk)) return;
    kept_ = requests.size();
    journaled_ = 0;
    unjournaled_ = !journal_;
    if (journal_) {
        if (auto error = journal_->clear()) systemLog("database: cannot empty the request journal: " + error->text());
    }
}

void DatabaseClientCache::saveCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                                    const std::vector<DatabaseClientWindows::Saved>& windows) {
    if (unusable_) return;
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& path : complete) paths.push_back(path.text());
    nlohmann::json windowList = nlohmann::json::array();
    for (const auto& window : windows) windowList.push_back({{"path", window.path.text()}, {"query", window.query}, {"keys", window.keys}});
    // Not synced: a cache lost to a power cut (or left damaged, and then ignored) is fetched again.
    replaceFile(folder_ / kCacheName, nlohmann::json{{"tree", cache->toJson()}, {"complete", paths}, {"windows", windowList}}.dump(),
                Durability::Process);
}

}  // namespace platform::cloud
