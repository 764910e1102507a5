#include "platform/cloud/auth/detail/account_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/bounded_json.h"
#include "platform/foundation/checked_records.h"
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

bool addAccount(const nlohmann::json& item, AuthAccountStore::Contents& contents) {
    try {
        AuthAccount account{item.at("uid").get<std::string>(),       item.at("email").get<std::string>(),
                            item.at("salt").get<std::string>(),      item.at("hash").get<std::string>(),
                            item.at("iterations").get<int>(),        item.at("createdAtMs").get<int64_t>(),
                            item.value("emailVerified", false),      item.value("tokenGeneration", int64_t{0})};
        contents.accounts.emplace(account.uid, std::move(account));
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// An account, or a session: the SHA-256 of its refresh token and its owner.
bool addRecord(const nlohmann::json& record, AuthAccountStore::Contents& contents) {
    if (!record.contains("session")) return addAccount(record, contents);
    if (!record["session"].is_string() || !record.contains("uid") || !record["uid"].is_string()) return false;
    contents.sessions.emplace(record["session"].get<std::string>(), record["uid"].get<std::string>());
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
            if (!addAccount(item, contents)) return false;
        }
    }
    if (sessions != document.end()) {
        if (!sessions->is_object()) return false;
        for (const auto& [key, uid] : sessions->items()) {
            if (!uid.is_string()) return false;
            contents.sessions.emplace(key, uid.get<std::string>());
        }
    }
    return true;
}

}  // namespace

AuthAccountStore::AuthAccountStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void AuthAccountStore::load() {
    // A community's accounts take a few hundred bytes each: past this, the file is damage.
    constexpr uint64_t kMaxBytes = uint64_t(64) << 20;
    const auto bytes = readKeptFile(file_, {kMaxBytes, kOwner});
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
        const auto read = readCheckedList(
            text, kRecordsList, [](const nlohmann::json&) { return true; },
            [&](const nlohmann::json& record) { return addRecord(record, loaded); });
        if (read.damaged()) {
            why = std::to_string(loaded.accounts.size()) + " whole accounts and " + std::to_string(loaded.sessions.size()) +
                  " sessions kept, " + std::to_string(read.unreadable) + " lines torn or unreadable";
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
    if (auto error = commit(std::move(loaded))) systemLog("AuthAccountStore: cannot write anew the whole records kept: " + error->text());
}

OptionalError AuthAccountStore::commit(Contents next) {
    if (unusable_) return unusable_;
    std::vector<nlohmann::json> records;
    for (const auto& [uid, account] : next.accounts) records.push_back(accountRecord(account));
    for (const auto& [key, uid] : next.sessions) records.push_back({{"session", key}, {"uid", uid}});
    const std::string text = checkedListText(nlohmann::json::object(), kRecordsList, records.size(), [&](size_t i) { return records[i]; });
    if (auto error = writeFileAtomically(file_, bytesOf(text), 0600)) return error;
    contents_ = std::move(next);
    return std::nullopt;
}

std::optional<AuthAccount> AuthAccountStore::byEmail(std::string_view email) const {
    const std::string key = emailKey(email);
    for (const auto& [uid, account] : contents_.accounts) {
        if (!account.email.empty() && emailKey(account.email) == key) return account;
    }
    return std::nullopt;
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
    Contents next = contents_;
    next.accounts[account.uid] = account;
    return commit(std::move(next));
}

std::optional<std::string> AuthAccountStore::sessionOwner(std::string_view refreshToken) const {
    auto it = contents_.sessions.find(sessionKey(refreshToken));
    if (it == contents_.sessions.end()) return std::nullopt;
    return it->second;
}

OptionalError AuthAccountStore::addSession(std::string_view refreshToken, const std::string& uid) {
    Contents next = contents_;
    next.sessions[sessionKey(refreshToken)] = uid;
    return commit(std::move(next));
}

OptionalError AuthAccountStore::removeSession(std::string_view refreshToken) {
    Contents next = contents_;
    if (next.sessions.erase(sessionKey(refreshToken)) == 0) return std::nullopt;
    return commit(std::move(next));
}

OptionalError AuthAccountStore::removeSessionsOf(const std::string& uid) {
    Contents next = contents_;
    std::erase_if(next.sessions, [&uid](const auto& entry) { return entry.second == uid; });
    return commit(std::move(next));
}

}  // namespace platform::cloud
