#include "platform/cloud/auth/detail/account_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/bounded_json.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/file_end.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"

namespace platform::cloud {
namespace {

std::string emailKey(std::string_view email) {
    std::string key(email);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return key;
}

std::string sessionKey(std::string_view refreshToken) { return media::crypto::sha256Hex(refreshToken); }

constexpr std::string_view kOwner = "AuthAccountStore";
// One record a line, each with its check: a byte the disk changed (in a salt, say) costs that record, where
// read as it was it would refuse the member's password, or let a session open another account.
constexpr std::string_view kRecordsList = "records";
// A record of the session whose refresh token has this SHA-256 ended: written after the session's own.
constexpr const char* kEndedSession = "endedSession";

nlohmann::json accountRecord(const AuthAccount& account) {
    return {{"uid", account.uid},
            {"email", account.email},
            {"salt", account.salt},
            {"hash", account.passwordHash},
            {"iterations", account.iterations},
            {"createdAtMs", account.createdAtMs},
            {"emailVerified", account.emailVerified},
            {"tokenGeneration", account.tokenGeneration}};
}

// An account, or nothing when item is not one.
std::optional<AuthAccount> accountOf(const nlohmann::json& item) {
    try {
        return AuthAccount{item.at("uid").get<std::string>(),       item.at("email").get<std::string>(),
                           item.at("salt").get<std::string>(),      item.at("hash").get<std::string>(),
                           item.at("iterations").get<int>(),        item.at("createdAtMs").get<int64_t>(),
                           item.value("emailVerified", false),      item.value("tokenGeneration", int64_t{0})};
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

bool isText(const nlohmann::json& record, const char* key) { return record.contains(key) && record[key].is_string(); }

// An account, a session (the SHA-256 of its refresh token and its owner) or a session's end, folded into
// contents; stale counts the records it leaves holding nothing. False when record is none of them.
bool addRecord(const nlohmann::json& record, AuthAccountStore::Contents& contents, size_t& stale) {
    if (record.contains(kEndedSession)) {
        if (!isText(record, kEndedSession)) return false;
        stale += contents.endSession(record[kEndedSession].get<std::string>());
        return true;
    }
    if (!record.contains("session")) {
        auto account = accountOf(record);
        if (account) stale += contents.put(std::move(*account));
        return account.has_value();
    }
    if (!isText(record, "session") || !isText(record, "uid")) return false;
    stale += contents.addSession(record["session"].get<std::string>(), record["uid"].get<std::string>());
    return true;
}

// {"accounts":[...],"sessions":{...}} as an older version wrote it; false when document is not that. Cut
// short (not whole), what it still holds of either is read.
bool readUnchecked(const nlohmann::json& document, bool whole, AuthAccountStore::Contents& contents) {
    if (!document.is_object()) return false;
    const auto accounts = document.find("accounts");
    const auto sessions = document.find("sessions");
    if (whole && (accounts == document.end() || sessions == document.end())) return false;
    if (accounts != document.end()) {
        if (!accounts->is_array()) return false;
        for (const auto& item : *accounts) {
            auto account = accountOf(item);
            if (!account) return false;
            contents.put(std::move(*account));
        }
    }
    if (sessions != document.end()) {
        if (!sessions->is_object()) return false;
        for (const auto& [key, uid] : sessions->items()) {
            if (!uid.is_string()) return false;
            contents.addSession(key, uid.get<std::string>());
        }
    }
    return true;
}

}  // namespace

AuthAccountStore::AuthAccountStore(std::filesystem::path file, uint64_t maxFileBytes) : file_(std::move(file)), maxFileBytes_(maxFileBytes) {
    load();
}

void AuthAccountStore::load() {
    const auto bytes = readKeptFile(file_, {maxFileBytes_, kOwner});
    if (!bytes.ok()) {
        // Every commit would replace it with only the accounts made since: refused instead.
        unusable_ = bytes.error;
        systemLog("AuthAccountStore: the account file cannot be used, no account can be made or signed in: " +
                  bytes.error->description);
        return;
    }
    if (!*bytes.value) return;
    const std::string_view text(reinterpret_cast<const char*>((*bytes.value)->data()), (*bytes.value)->size());
    Contents loaded;
    std::string why;
    if (text.find('\n') == std::string_view::npos) {
        // One line: the whole document as an older version wrote it, with no record checked (the list has
        // several, and a byte the disk changed never leaves it one). Cut short, it keeps its whole accounts
        // and sessions.
        auto document = parseBoundedJson(text);
        const bool whole = document.is_object();
        if (!whole) document = parseTornJson(text, 2);
        if (!readUnchecked(document, whole, loaded)) {
            // Of another shape: what it seemed to hold before that showed is no account either.
            loaded = {};
            why = "not an account file";
        } else if (!whole) {
            why = std::to_string(loaded.accounts.size()) + " whole accounts and " + std::to_string(loaded.sessions.size()) +
                  " sessions kept of a file cut short";
        }
    } else {
        size_t records = 0, stale = 0;
        const auto read = readCheckedList(
            text, kRecordsList, [](const nlohmann::json&) { return true; },
            [&](const nlohmann::json& record) { return ++records, addRecord(record, loaded, stale); });
        if (read.damaged()) {
            why = std::to_string(loaded.accounts.size()) + " whole accounts and " + std::to_string(loaded.sessions.size()) +
                  " sessions kept, " + std::to_string(read.unreadable) + " lines torn or unreadable";
        } else if (const auto identity = fileIdentity(file_)) {
            written_ = true;
            identity_ = *identity;
            fileBytes_ = text.size();
            fileRecords_ = records;
            stale_ = stale;
        }
    }
    if (why.empty()) {
        contents_ = std::move(loaded);
        return;
    }
    // Kept for a look; left in place, it would be replaced by the next commit with the accounts made since.
    if (auto error = setDamagedFileAside(file_, kOwner, why)) {
        unusable_ = error;
        return;
    }
    if (loaded.accounts.empty() && loaded.sessions.empty()) return;
    // Not written anew, they are still answered, and the next change writes them all.
    if (auto error = writeWhole(loaded)) systemLog("AuthAccountStore: cannot write anew the whole records kept: " + error->text());
    contents_ = std::move(loaded);
}

OptionalError AuthAccountStore::commit(const std::vector<nlohmann::json>& records, const std::function<size_t(Contents&)>& change) {
    if (unusable_) return unusable_;
    const std::string addition = written_ ? checkedListAddition(records, fileRecords_ == 0) : std::string();
    bool changedBehind = false;
    // Past what the next start reads, the file would be set aside whole: written anew with what stands instead.
    if (written_ && fileBytes_ - kCheckedListEnd.size() + addition.size() <= maxFileBytes_) {
        const auto added = replaceFileEnd(file_, identity_, fileBytes_, kCheckedListEnd, addition);
        // Failed, the file is as it was, or its size or end tells the next addition to write it whole.
        if (!added.ok()) return added.error;
        changedBehind = !added.value.value_or(false);
        if (added.value.value_or(false)) {
            fileBytes_ += addition.size() - kCheckedListEnd.size();
            fileRecords_ += records.size();
            stale_ += change(contents_);
            if (checkedListOutgrown(stale_, fileRecords_ - stale_)) {
                // Left as it is, the file still holds every record; written anew at a later change.
                if (auto error = writeWhole(contents_)) systemLog("AuthAccountStore: cannot write anew its records: " + error->text());
            }
            return std::nullopt;
        }
    }
    // Missing, of an older version, or changed by something else than this store: written whole.
    Contents next = contents_;
    change(next);
    if (auto error = writeWhole(next, changedBehind)) return error;
    contents_ = std::move(next);
    return std::nullopt;
}

OptionalError AuthAccountStore::writeWhole(const Contents& contents, bool changedBehind) {
    std::vector<nlohmann::json> records;
    for (const auto& [uid, account] : contents.accounts) records.push_back(accountRecord(account));
    for (const auto& [key, uid] : contents.sessions) records.push_back({{"session", key}, {"uid", uid}});
    const std::string text = checkedListText(nlohmann::json::object(), kRecordsList, records.size(), [&](size_t i) { return records[i]; });
    if (auto error = keptFileFits(file_, text.size(), {maxFileBytes_, kOwner})) return error;
    if (changedBehind) {
        if (auto error = setChangedFileAside(file_, kOwner)) return error;
    }
    if (auto error = writeFileAtomically(file_, bytesOf(text), 0600)) return error;
    const auto identity = fileIdentity(file_);
    written_ = identity.has_value();
    identity_ = identity.value_or(FileIdentity{});
    fileBytes_ = text.size();
    fileRecords_ = records.size();
    stale_ = 0;
    return std::nullopt;
}

size_t AuthAccountStore::Contents::put(AuthAccount account) {
    // An account keeps the address it was made with: only a new one enters the index.
    const bool replaced = accounts.contains(account.uid);
    if (!replaced && !account.email.empty()) uidByEmail.emplace(emailKey(account.email), account.uid);
    const std::string uid = account.uid;
    accounts.insert_or_assign(uid, std::move(account));
    return replaced ? 1 : 0;
}

size_t AuthAccountStore::Contents::addSession(const std::string& key, const std::string& uid) {
    const size_t stale = endSession(key) == 2 ? 1 : 0;
    sessions.emplace(key, uid);
    sessionsOf[uid].insert(key);
    return stale;
}

size_t AuthAccountStore::Contents::endSession(const std::string& key) {
    const auto session = sessions.find(key);
    if (session == sessions.end()) return 1;
    sessionsOf[session->second].erase(key);
    sessions.erase(session);
    return 2;
}

std::optional<AuthAccount> AuthAccountStore::byEmail(std::string_view email) const {
    const auto owner = contents_.uidByEmail.find(emailKey(email));
    if (owner == contents_.uidByEmail.end()) return std::nullopt;
    return byUid(owner->second);
}

std::optional<AuthAccount> AuthAccountStore::byUid(const std::string& uid) const {
    auto it = contents_.accounts.find(uid);
    if (it == contents_.accounts.end()) return std::nullopt;
    return it->second;
}

std::vector<AuthAccount> AuthAccountStore::all() const {
    std::vector<AuthAccount> accounts;
    for (const auto& [uid, account] : contents_.accounts) accounts.push_back(account);
    return accounts;
}

OptionalError AuthAccountStore::put(const AuthAccount& account) {
    return commit({accountRecord(account)}, [&account](Contents& contents) { return contents.put(account); });
}

std::optional<std::string> AuthAccountStore::sessionOwner(std::string_view refreshToken) const {
    auto it = contents_.sessions.find(sessionKey(refreshToken));
    if (it == contents_.sessions.end()) return std::nullopt;
    return it->second;
}

OptionalError AuthAccountStore::addSession(std::string_view refreshToken, const std::string& uid) {
    const std::string key = sessionKey(refreshToken);
    return commit({nlohmann::json{{"session", key}, {"uid", uid}}}, [&](Contents& contents) { return contents.addSession(key, uid); });
}

OptionalError AuthAccountStore::removeSession(std::string_view refreshToken) {
    const std::string key = sessionKey(refreshToken);
    if (!contents_.sessions.contains(key)) return std::nullopt;
    return commit({nlohmann::json{{kEndedSession, key}}}, [&key](Contents& contents) { return contents.endSession(key); });
}

OptionalError AuthAccountStore::removeSessionsOf(const std::string& uid) {
    const auto of = contents_.sessionsOf.find(uid);
    if (of == contents_.sessionsOf.end() || of->second.empty()) return std::nullopt;
    const std::set<std::string> keys = of->second;
    std::vector<nlohmann::json> records;
    for (const auto& key : keys) records.push_back(nlohmann::json{{kEndedSession, key}});
    return commit(records, [&keys](Contents& contents) {
        size_t stale = 0;
        for (const auto& key : keys) stale += contents.endSession(key);
        return stale;
    });
}

}  // namespace platform::cloud
