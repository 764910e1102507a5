#include "platform/cloud/database/detail/client_cache.h"

#include <map>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"

namespace platform::cloud {
namespace {

constexpr const char* kCacheName = "cache.json";
constexpr const char* kRequestsName = "requests.json";
constexpr const char* kJournalName = "requests.log";
// The journal is folded into the list once it holds this many records more than twice the requests kept, so
// each record costs a bounded share of the rewrites.
constexpr size_t kJournalSlack = 256;

std::string journalText(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

// Through a temporary file and a rename; false (logged) when the old file stays.
bool replaceFile(const std::filesystem::path& path, const std::string& contents, Durability durability) {
    auto error = writeFileAtomically(path, bytesOf(contents), 0600, durability);
    if (error) systemLog("database: cannot write " + path.string() + ": " + error->text());
    return !error;
}

nlohmann::json readJson(const std::filesystem::path& path) {
    const auto kept = readKeptFile(path);
    if (!kept.ok()) {
        systemLog("database: cannot read " + kept.error->description);
        return nullptr;
    }
    if (!*kept.value) return nullptr;
    const Bytes& bytes = **kept.value;
    auto json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded()) {
        systemLog("database: ignoring the damaged " + path.string());
        return nullptr;
    }
    return json;
}

}  // namespace

DatabaseClientCache::DatabaseClientCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ::chmod(folder_.c_str(), 0700);
}

DatabaseClientCache::Saved DatabaseClientCache::load() {
    Saved saved;
    // Read as missing, each would be replaced by what this run keeps, and the requests it holds lost.
    for (const char* name : {kCacheName, kRequestsName, kJournalName}) {
        if (auto error = checkKeptFile(folder_ / name)) {
            unusable_ = true;
            systemLog("database: the saved state cannot be used and is left as it is, nothing is kept on disk: " +
                      error->description);
            return saved;
        }
    }
    const auto cache = readJson(folder_ / kCacheName);
    if (cache.is_object() && cache.contains("tree") && cache.contains("complete") && cache["complete"].is_array()) {
        if (auto tree = Node::fromJson(cache["tree"], 0, kMaxTreeDepth); tree.ok()) {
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
        }
    }

    // The list: {"sequence": n, "requests": [{"key": k, "message": ...}, ...]}, or, as an older version wrote it, a
    // plain array of messages, which read as keys 1, 2, ... By key is the order they were made in.
    std::map<uint64_t, ClientMessage> requests;
    const auto list = readJson(folder_ / kRequestsName);
    if (list.is_array()) {
        for (const auto& json : list) {
            ++sequence_;
            if (auto message = clientMessageFromJson(json); message.ok()) requests.emplace(sequence_, *message.value);
        }
    } else if (list.is_object() && list.contains("sequence") && list["sequence"].is_number_unsigned() && list.contains("requests") &&
               list["requests"].is_array()) {
        sequence_ = list["sequence"].get<uint64_t>();
        for (const auto& entry : list["requests"]) {
            if (!entry.is_object() || !entry.contains("key") || !entry["key"].is_number_unsigned() || !entry.contains("message")) continue;
            if (auto message = clientMessageFromJson(entry["message"]); message.ok()) requests.emplace(entry["key"].get<uint64_t>(), *message.value);
        }
    }

    // The journal's records after the list's: a request made, or the answer that ends one. Records the list
    // already holds (the journal was not yet emptied when the process ended) are passed over.
    const auto journalPath = folder_ / kJournalName;
    uint64_t goodEnd = 0;
    const auto records = JournalFile::read(journalPath);
    if (!records.ok()) {
        // Cut to nothing, its requests would be gone.
        systemLog("database: cannot read the request journal, nothing is kept on disk: " + records.error->text());
        unusable_ = true;
        return Saved{};
    }
    for (const auto& record : *records.value) {
        const auto json = nlohmann::json::parse(record.text, nullptr, false);
        if (!json.is_object() || !json.contains("sequence") || !json["sequence"].is_number_unsigned()) break;
        const auto sequence = json["sequence"].get<uint64_t>();
        if (json.contains("made")) {
            auto message = clientMessageFromJson(json["made"]);
            if (sequence > sequence_ && message.ok()) requests.emplace(sequence, *message.value);
        } else if (json.contains("answered") && json["answered"].is_number_unsigned()) {
            if (sequence > sequence_) requests.erase(json["answered"].get<uint64_t>());
        } else {
            break;
        }
        sequence_ = std::max(sequence_, sequence);
        ++journaled_;
        goodEnd = record.end;
    }
    if (auto journal = JournalFile::open(journalPath, goodEnd, journaled_); journal.ok()) {
        journal_ = std::move(*journal.value);
    } else {
        systemLog("database: keeping the requests without a journal: " + journal.error->text());
    }
    kept_ = requests.size();
    for (auto& [key, message] : requests) saved.requests.push_back({key, std::move(message)});
    return saved;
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
    nlohmann::json list = nlohmann::json::array();
    for (const auto& request : requests) list.push_back({{"key", request.key}, {"message", toJson(request.message)}});
    // On disk before the journal it replaces is emptied.
    if (!replaceFile(folder_ / kRequestsName, journalText({{"sequence", sequence_}, {"requests", list}}), Durability::Disk)) return;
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
