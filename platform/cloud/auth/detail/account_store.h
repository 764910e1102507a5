#pragma once
// The accounts of the authentication service and their live sessions, kept in one owner-only JSON file in
// the World's data folder. Passwords exist here only as salted PBKDF2 hashes, refresh tokens only as their
// SHA-256, so the file lets nobody sign in. Owned by the AuthServer, which serialises every call under its
// lock. A change is on disk before it is visible: a failed write leaves the store as it was. A change is
// added at the file's end, costing by what it adds rather than by every account of the World.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"
#include "platform/foundation/file_end.h"

namespace platform::cloud {

struct AuthAccount {
    std::string uid;
    std::string email;         // as typed at sign-up; "" for an account made by a custom token
    std::string salt;          // Base64
    std::string passwordHash;  // Base64 PBKDF2-SHA256 of the password; "" when the account has none
    int iterations = 0;
    int64_t createdAtMs = 0;
    bool emailVerified = false;  // a code mailed to the address came back (verification or password reset)
    // Identity tokens carry the generation they were issued under; a password reset moves it on, so every
    // token issued before the reset is refused at once.
    int64_t tokenGeneration = 0;
};

class AuthAccountStore {
public:
    // Loads the file, each account and session a record with its check. A damaged file is moved aside (kept
    // for inspection) and the store starts with the whole records it held, written anew. A file that is there
    // but cannot be used is left as it is: the store then holds nothing and refuses every change.
    // maxFileBytes is what a start reads of the file (one past it is set aside unread), and so what the store
    // lets it hold: a change past it is made by writing the file anew with what stands, or refused.
    explicit AuthAccountStore(std::filesystem::path file, uint64_t maxFileBytes = kDefaultMaxFileBytes);
    // A community's accounts take a few hundred bytes each: unless the World's settings say otherwise.
    static constexpr uint64_t kDefaultMaxFileBytes = uint64_t(64) << 20;
    AuthAccountStore(const AuthAccountStore&) = delete;
    AuthAccountStore& operator=(const AuthAccountStore&) = delete;

    // E-mails are compared without regard to ASCII case.
    std::optional<AuthAccount> byEmail(std::string_view email) const;
    std::optional<AuthAccount> byUid(const std::string& uid) const;
    // Every account, by uid.
    std::vector<AuthAccount> all() const;
    // Inserts or replaces the account with the same uid.
    OptionalError put(const AuthAccount& account);

    // The uid whose session the refresh token opens, or nothing when unknown or revoked.
    std::optional<std::string> sessionOwner(std::string_view refreshToken) const;
    OptionalError addSession(std::string_view refreshToken, const std::string& uid);
    OptionalError removeSession(std::string_view refreshToken);
    OptionalError removeSessionsOf(const std::string& uid);

    // What the file holds, folded from its records in their order: a later record of an account or a session
    // replaces an earlier one, and a session's end takes it away. Each change answers how many records of
    // the file it leaves holding nothing (replaced, ended, or the end itself).
    struct Contents {
        std::map<std::string, AuthAccount> accounts;   // by uid
        std::map<std::string, std::string> sessions;   // SHA-256 hex of a refresh token -> uid
        std::map<std::string, std::string> uidByEmail;  // by e-mail in lower case
        std::map<std::string, std::set<std::string>> sessionsOf;  // by uid

        size_t put(AuthAccount account);
        size_t addSession(const std::string& key, const std::string& uid);
        size_t endSession(const std::string& key);
    };

private:
    void load();
    // records added to the file, then change made to contents_: written at the file's end while it is as this
    // store left it, else (and when most of the file holds nothing) the file written anew.
    OptionalError commit(const std::vector<nlohmann::json>& records, const std::function<size_t(Contents&)>& change);
    // changedBehind: what stands in the file's place is no writing of this store's, and is set aside first.
    OptionalError writeWhole(const Contents& contents, bool changedBehind = false);

    std::filesystem::path file_;
    uint64_t maxFileBytes_;
    Contents contents_;
    OptionalError unusable_;  // why the file cannot be used, when it cannot
    bool written_ = false;    // the file is as this store last wrote it, fileBytes_ long
    FileIdentity identity_;   // which file that is
    uint64_t fileBytes_ = 0;
    size_t fileRecords_ = 0;  // the records the file holds
    size_t stale_ = 0;        // of those, the ones that hold nothing
};

}  // namespace platform::cloud
