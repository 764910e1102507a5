#include "platform/cloud/auth/detail/account_store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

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

}  // namespace

AuthAccountStore::AuthAccountStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void AuthAccountStore::load() {
    // A community's accounts take a few hundred bytes each: past this, the file is damage.
    constexpr uint64_t kMaxBytes = uint64_t(64) << 20;
    const auto bytes = readKeptFile(file_, {kMaxBytes, "AuthAccountStore"});
    if (!bytes.ok()) {
        // Every commit would replace it with only the accounts made since: refused instead.
        unusable_ = bytes.error;
        systemLog("AuthAccountStore: the account file cannot be used, no account can be made or signed in: " +
                  bytes.error->description);
        return;
    }
    if (!*bytes.value) return;
    try {
        const auto document = nlohmann::json::parse((*bytes.value)->begin(), (*bytes.value)->end());
        Contents loaded;
        for (const auto& item : document.at("accounts")) {
            AuthAccount account{item.at("uid").get<std::string>(),       item.at("email").get<std::string>(),
                                item.at("salt").get<std::string>(),      item.at("hash").get<std::string>(),
                                item.at("iterations").get<int>(),        item.at("createdAtMs").get<int64_t>(),
                                item.value("emailVerified", false),      item.value("tokenGeneration", int64_t{0})};
            loaded.accounts.emplace(account.uid, std::move(account));
        }
        loaded.sessions = document.at("sessions").get<std::map<std::string, std::string>>();
        contents_ = std::move(loaded);
    } catch (const nlohmann::json::exception& error) {
        const auto aside = moveDamagedFileAside(file_);
        if (!aside.ok()) {
            // Left in place, it would be replaced by the next commit.
            unusable_ = aside.error;
            systemLog(std::string("AuthAccountStore: the account file is damaged (") + error.what() +
                      ") and cannot be moved aside: " + aside.error->text());
            return;
        }
        systemLog("AuthAccountStore: damaged account file moved aside to " + aside.value->string() + ": " + error.what());
    }
}

OptionalError AuthAccountStore::commit(Contents next) {
    if (unusable_) return unusable_;
    nlohmann::json accounts = nlohmann::json::array();
    for (const auto& [uid, account] : next.accounts) {
        accounts.push_back({{"uid", account.uid},
                            {"email", account.email},
                            {"salt", account.salt},
                            {"hash", account.passwordHash},
                            {"iterations", account.iterations},
                            {"createdAtMs", account.createdAtMs},
                            {"emailVerified", account.emailVerified},
                            {"tokenGeneration", account.tokenGeneration}});
    }
    const nlohmann::json document{{"accounts", std::move(accounts)}, {"sessions", next.sessions}};
    if (auto error = writeFileAtomically(file_, bytesOf(document.dump()), 0600)) return error;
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
