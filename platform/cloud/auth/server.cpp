/*
 * Runs accounts, sessions and signed tokens behind one mutex over the account store. Sign-up,
 * sign-in and custom-token sign-in all end in openSession, which stores a refresh token and signs
 * a short-lived identity token; refresh later signs another for the same session. Password hashing
 * runs between two locked sections, so whatever the first section found can have changed by the
 * second. Mailed codes are kept only by hash and come back through the two confirm methods. A
 * password reset raises the account's token generation, which verifyIdToken compares with the one
 * inside each identity token.
 */
#include "platform/cloud/auth/server.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/foundation/utf8.h"
#include "platform/foundation/world_settings.h"
#include "platform/media/crypto.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;
namespace {

constexpr int kDefaultIterations = 100000;
constexpr int64_t kDefaultIdTokenLifetimeMs = 60 * 60 * 1000;
constexpr int64_t kCustomTokenLifetimeMs = 60 * 60 * 1000;
// Also the lifetime of e-mail verification codes, since mailCode makes both kinds.
constexpr int64_t kResetCodeLifetimeMs = 60 * 60 * 1000;
constexpr int kMaxFailedSignIns = 5;
constexpr int64_t kLockoutMs = 5 * 60 * 1000;
// Counted in characters, while the two limits below count bytes.
constexpr size_t kMinPasswordLength = 6;
constexpr size_t kMaxEmailLength = 254;
constexpr size_t kMaxUidLength = 128;

// As the folder keeps it: 32 random bytes in hex.
bool isTokenSecret(std::string_view text) {
    // Lower-case digits only, and the exact length: a file saved by hand with a trailing newline
    // is 65 bytes and counts as damaged.
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The configured secret, else the one kept in the folder, else a new one kept there for the next start.
std::string tokenSecret(World& world, const std::filesystem::path& folder) {
    // Needed even with a configured secret, because accounts.json lives in the same folder. A
    // failure is only logged and the start goes on.
    if (auto error = ensureFolder(folder)) systemLog("AuthServer: cannot make its folder: " + error->text());
    // A configured secret is taken as it stands, without the 64-digit check, and is not written to
    // the file. Removing the setting later goes back to the secret in the file.
    if (std::string configured = world.setting("auth.tokenSecret"); !configured.empty()) return configured;
    const auto file = folder / "token_secret";
    constexpr uint64_t kMaxBytes = 4096;  // a secret is 64 hex digits
    const auto kept = readKeptFile(file, {kMaxBytes, "AuthServer"});
    std::string made = crypto::hex(crypto::randomBytes(world, 32));
    if (!kept.ok()) {
        // Replacing it would void every token signed with the secret it holds.
        systemLog("AuthServer: the kept token secret cannot be used, tokens signed now will not survive a restart: " +
                  kept.error->description);
        return made;
    }
    // An empty inner value means the read succeeded but there was nothing kept, so the new secret
    // is written below.
    if (*kept.value) {
        std::string secret = textOf(**kept.value);
        if (isTokenSecret(secret)) return secret;
        // A secret cut short or overwritten signs nothing its tokens were signed with; kept for a look.
        if (setDamagedFileAside(file, "AuthServer", "not a token secret; the tokens it signed end")) return made;
    }
    // A failed write does not stop the server: the secret still signs and verifies until the
    // process ends.
    if (auto error = writeFileAtomically(file, bytesOf(made), 0600)) {
        systemLog("AuthServer: cannot keep the token secret, tokens will not survive a restart: " + error->text());
    }
    return made;
}

OptionalError checkEmail(std::string_view email) {
    if (email.empty()) return authError(AuthError::MissingEmail, "An e-mail address is required.");
    const size_t at = email.find('@');
    bool valid = email.size() <= kMaxEmailLength && at != std::string_view::npos && at > 0 &&
                 email.find('@', at + 1) == std::string_view::npos;
    if (valid) {
        const std::string_view domain = email.substr(at + 1);
        // Emptiness is tested first because front() and back() are undefined on an empty view,
        // which is what "a@" leaves as its domain.
        valid = !domain.empty() && domain.find('.') != std::string_view::npos && domain.front() != '.' &&
                domain.back() != '.' && domain.find("..") == std::string_view::npos;
    }
    // Refuses spaces and control characters. The byte must be unsigned: as a signed char, the
    // bytes of a non-ASCII letter would be negative and fail the comparison.
    for (const unsigned char c : email) valid = valid && c > 0x20 && c != 0x7f;
    // The address goes into identity tokens and the accounts file, both JSON, which holds UTF-8 only.
    valid = valid && isUtf8(email);
    if (!valid) return authError(AuthError::InvalidEmail, "The e-mail address is badly formatted.");
    return std::nullopt;
}

OptionalError checkPassword(std::string_view password) {
    size_t characters = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so three Cyrillic letters take 6
    // bytes but count as 3 characters and are refused.
    for (const unsigned char c : password) characters += (c & 0xC0) != 0x80;  // UTF-8 lead bytes
    if (characters < kMinPasswordLength) {
        return authError(AuthError::WeakPassword, "The password must be 6 characters long or more.");
    }
    return std::nullopt;
}

// Refuses the characters that a database key cannot hold. Unlike in an e-mail address, a space is
// allowed.
OptionalError checkUid(std::string_view uid) {
    bool valid = !uid.empty() && uid.size() <= kMaxUidLength;
    for (const unsigned char c : uid) valid = valid && c >= 0x20 && c != 0x7f && std::string_view(".#$[]/").find(c) == std::string_view::npos;
    if (!valid) return authError(AuthError::InvalidCustomToken, "The uid cannot be used as a user id.");
    return std::nullopt;
}

// Gives a store failure the Internal code callers know, with the cause kept in its text.
Error internalError(const Error& cause) { return authError(AuthError::Internal, "The account store cannot be written: " + cause.text()); }

// Hex doubles the length: 32 bytes become a 64-character refresh token, 14 a 28-character uid and
// 16 a 32-character mailed code.
std::string newSecretText(World& world, size_t bytes) { return crypto::hex(crypto::randomBytes(world, bytes)); }

}  // namespace

// Members are initialised in the order the header declares them, and that order matters: folder_
// must be set before tokenSecret uses it, and tokenSecret makes the folder before accounts_ is
// given a file inside it. The iteration count is capped before the cast, so a setting of
// 3000000000 becomes 2147483647 instead of an arbitrary int.
AuthServer::AuthServer(World& world)
    : world_(world),
      folder_(world.dataFolder() / "auth"),
      iterations_(static_cast<int>(
          std::min<int64_t>(positiveSetting(world, "auth.pbkdf2Iterations", kDefaultIterations), INT_MAX))),
      idTokenLifetimeMs_(positiveSetting(world, "auth.idTokenLifetimeMs", kDefaultIdTokenLifetimeMs)),
      signer_(tokenSecret(world, folder_)),
      mutex_(lock_rank::kCloudServer, "AuthServer"),
      accounts_(folder_ / "accounts.json", static_cast<uint64_t>(positiveSetting(world, "auth.maxFileBytes",
                                                                                  static_cast<int64_t>(AuthAccountStore::kDefaultMaxFileBytes)))) {}

// The same password, salt and count give the same text, which is what signIn relies on. The count
// is a parameter because each account keeps the one it was hashed with, so changing the setting
// leaves older accounts able to sign in. A salt that does not decode is hashed as an empty one.
std::string AuthServer::hashPassword(const std::string& password, const std::string& saltBase64, int iterations) const {
    const auto salt = crypto::base64Decode(saltBase64);
    return crypto::base64Encode(crypto::pbkdf2Sha256(password, salt.value_or(Bytes{}), iterations, 32));
}

// Both times come from one clock reading, so they lie exactly one lifetime apart: with the
// default, a token issued at 1000000 expires at 4600000. They are milliseconds, not the seconds
// that JWT uses for the same names.
AuthSession AuthServer::sessionWithFreshIdToken(const AuthAccount& account, std::string refreshToken) const {
    const int64_t now = world_.nowMs();
    AuthSession session;
    session.user = AuthUser{account.uid, account.email, account.emailVerified};
    session.idTokenIssuedAtMs = now;
    session.idTokenExpiresAtMs = now + idTokenLifetimeMs_;
    // verifyIdToken reads these claims back by name and opens the token with the same "id" kind,
    // so the two must change together.
    session.idToken = signer_.sign("id", {{"uid", account.uid},
                                          {"email", account.email},
                                          {"email_verified", account.emailVerified},
                                          {"iat", now},
                                          {"exp", session.idTokenExpiresAtMs},
                                          {"gen", account.tokenGeneration}});
    session.refreshToken = std::move(refreshToken);
    return session;
}

Result<AuthSession> AuthServer::openSession(const AuthAccount& account) {
    std::string refreshToken = newSecretText(world_, 32);
    // Stored before it is handed out: a refresh token the store could not take is never returned.
    if (auto error = accounts_.addSession(refreshToken, account.uid)) return Result<AuthSession>::failure(internalError(*error));
    return Result<AuthSession>::success(sessionWithFreshIdToken(account, std::move(refreshToken)));
}

Result<AuthSession> AuthServer::signUp(const std::string& email, const std::string& password) {
    if (auto error = checkEmail(email)) return Result<AuthSession>::failure(*error);
    if (auto error = checkPassword(password)) return Result<AuthSession>::failure(*error);
    const auto inUse = [] { return authError(AuthError::EmailAlreadyInUse, "The e-mail address is already in use by another account."); };
    {
        std::lock_guard lock(mutex_);
        // Spares the cost of a hash when the address is already taken.
        if (accounts_.byEmail(email)) return Result<AuthSession>::failure(inUse());
    }
    // The hash is the slow part: made outside the lock so other requests are not held behind it.
    AuthAccount account;
    account.uid = newSecretText(world_, 14);
    account.email = email;
    account.salt = crypto::base64Encode(crypto::randomBytes(world_, 16));
    account.iterations = iterations_;
    account.passwordHash = hashPassword(password, account.salt, account.iterations);
    account.createdAtMs = world_.nowMs();

    auto opened = [&] {
        std::lock_guard lock(mutex_);
        // Asked again because another sign-up for the same address may have finished while this
        // one was hashing.
        if (accounts_.byEmail(email)) return Result<AuthSession>::failure(inUse());
        if (auto error = accounts_.put(account)) return Result<AuthSession>::failure(internalError(*error));
        // Recorded under the same lock as the put, so observers hear of accounts in the order they
        // were stored.
        recordNewAccount(account);
        return openSession(account);
    }();
    // Called whatever the outcome, since the account may have been stored and recorded even when
    // opening its session failed.
    newAccounts_.announce();
    return opened;
}

// Works on a copy of the account taken under the lock, so the hash can be made without it; the
// lock is taken again to count the failure or open the session.
Result<AuthSession> AuthServer::signIn(const std::string& email, const std::string& password) {
    if (auto error = checkEmail(email)) return Result<AuthSession>::failure(*error);
    AuthAccount account;
    {
        std::lock_guard lock(mutex_);
        auto found = accounts_.byEmail(email);
        if (!found) return Result<AuthSession>::failure(authError(AuthError::UserNotFound, "There is no account for this e-mail address."));
        // Tested before the hash, so a locked account costs no hashing, and the right password is
        // refused too until the time has passed.
        if (auto failed = failures_.find(found->uid); failed != failures_.end() && failed->second.lockedUntilMs > world_.nowMs()) {
            return Result<AuthSession>::failure(authError(AuthError::TooManyRequests, "Too many failed sign-ins; try again later."));
        }
        account = std::move(*found);
    }
    // An account made from a custom token has no password hash, and no password may match it. The
    // comparison takes the same time wherever the texts differ, so timing does not tell how much
    // of a hash was right.
    const bool matches = !account.passwordHash.empty() &&
                         crypto::constantTimeEquals(hashPassword(password, account.salt, account.iterations), account.passwordHash);

    std::lock_guard lock(mutex_);
    FailedSignIns& failures = failures_[account.uid];
    if (!matches) {
        // Wrong passwords one to four raise the count; the fifth sets it back to 0 and locks the
        // account for 300000 ms. That fifth attempt still answers WrongPassword, and the next one
        // gets TooManyRequests. Once the lock has passed, five more are allowed.
        if (++failures.count >= kMaxFailedSignIns) failures = FailedSignIns{0, world_.nowMs() + kLockoutMs};
        return Result<AuthSession>::failure(authError(AuthError::WrongPassword, "The password is wrong."));
    }
    // Only failures in a row count, so a success forgets them. The failures reference dangles from
    // here on.
    failures_.erase(account.uid);
    return openSession(account);
}

Result<AuthSession> AuthServer::signInWithCustomToken(const std::string& customToken) {
    const auto claims = signer_.open(customToken, "custom");
    const auto invalid = [] { return authError(AuthError::InvalidCustomToken, "The custom token is not valid."); };
    if (!claims) return Result<AuthSession>::failure(invalid());
    std::string uid;
    int64_t expiresAtMs = 0;
    // A token with a good signature may still lack a claim or hold one of another type; json then
    // throws, and the caller sees the same error as for a bad signature.
    try {
        uid = claims->at("uid").get<std::string>();
        expiresAtMs = claims->at("exp").get<int64_t>();
    } catch (const nlohmann::json::exception&) {
        return Result<AuthSession>::failure(invalid());
    }
    if (expiresAtMs <= world_.nowMs()) return Result<AuthSession>::failure(invalid());
    auto opened = [&] {
        std::lock_guard lock(mutex_);
        // Lookup and put share one lock, so two first sign-ins with the same uid make one account.
        auto account = accounts_.byUid(uid);
        if (!account) {
            // No address, salt or password hash: such an account is reached through custom tokens,
            // not through signIn.
            account = AuthAccount{uid, "", "", "", 0, world_.nowMs()};
            if (auto error = accounts_.put(*account)) return Result<AuthSession>::failure(internalError(*error));
            recordNewAccount(*account);
        }
        return openSession(*account);
    }();
    newAccounts_.announce();
    return opened;
}

// Copies out only the public fields, so salts and password hashes stay inside the server.
std::vector<AuthUser> AuthServer::accounts() const {
    std::lock_guard lock(mutex_);
    std::vector<AuthUser> users;
    for (const auto& account : accounts_.all()) users.push_back({account.uid, account.email, account.emailVerified});
    return users;
}

bool AuthServer::hasAccount(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    return accounts_.byUid(uid).has_value();
}

std::optional<int64_t> AuthServer::accountCreatedAt(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const auto account = accounts_.byUid(uid);
    if (!account) return std::nullopt;
    return account->createdAtMs;
}

Subscription AuthServer::observeNewAccounts(std::function<void(const AuthUser& user)> observer) {
    // Every observer is added under the one key 0, as there is a single stream of new accounts;
    // recordNewAccount ignores the key it is given.
    return newAccounts_.add(0, std::move(observer));
}

// Call with mutex_ held, right after the put. announce must follow once the lock is released.
void AuthServer::recordNewAccount(const AuthAccount& account) {
    newAccounts_.record([&account](int) { return std::optional<AuthUser>(AuthUser{account.uid, account.email}); });
}

// The refresh token stays the same and only the identity token is new. The account is read again
// each time, so the new token carries its present address, verified flag and generation.
Result<AuthSession> AuthServer::refresh(const std::string& refreshToken) {
    std::lock_guard lock(mutex_);
    const auto owner = accounts_.sessionOwner(refreshToken);
    const auto account = owner ? accounts_.byUid(*owner) : std::nullopt;
    if (!account) return Result<AuthSession>::failure(authError(AuthError::InvalidUserToken, "The session has ended; sign in again."));
    return Result<AuthSession>::success(sessionWithFreshIdToken(*account, refreshToken));
}

void AuthServer::revoke(const std::string& refreshToken) {
    std::lock_guard lock(mutex_);
    if (auto error = accounts_.removeSession(refreshToken)) systemLog("AuthServer: cannot end a session: " + error->text());
}

OptionalError AuthServer::mailCode(const std::string& email, std::map<std::string, ResetCode>& codes,
                                   std::vector<MailedCode>& outbox) {
    if (auto error = checkEmail(email)) return error;
    const auto account = accounts_.byEmail(email);
    if (!account) return authError(AuthError::UserNotFound, "There is no account for this e-mail address.");
    const int64_t now = world_.nowMs();
    std::string code = newSecretText(world_, 16);
    // The map gets only the hash; the code itself goes to the outbox alone. The hash has to be
    // taken before the next line moves the code away.
    codes[crypto::sha256Hex(code)] = ResetCode{account->uid, now + kResetCodeLifetimeMs};
    outbox.push_back(MailedCode{account->email, std::move(code), now});
    return std::nullopt;
}

OptionalError AuthServer::sendPasswordReset(const std::string& email) {
    std::lock_guard lock(mutex_);
    return mailCode(email, resetCodes_, outbox_);
}

// Checks the code, hashes the new password without the lock, then checks the code again before
// changing anything. The code is erased only after the account is written, so a weak password or a
// failed write leaves it usable.
OptionalError AuthServer::confirmPasswordReset(const std::string& code, const std::string& newPassword) {
    const std::string key = crypto::sha256Hex(code);
    // Call with mutex_ held. Returns a copy, so the result outlives later changes to the map.
    const auto liveCode = [this, &key]() -> std::optional<ResetCode> {
        auto it = resetCodes_.find(key);
        if (it == resetCodes_.end() || it->second.expiresAtMs <= world_.nowMs()) return std::nullopt;
        return it->second;
    };
    const auto invalid = [] { return authError(AuthError::InvalidResetCode, "The reset code is unknown, used or expired."); };
    {
        std::lock_guard lock(mutex_);
        // Spares a hash for a bad code, and makes a bad code with a weak password answer
        // InvalidResetCode.
        if (!liveCode()) return invalid();
    }
    if (auto error = checkPassword(newPassword)) return error;
    const std::string salt = crypto::base64Encode(crypto::randomBytes(world_, 16));
    const std::string hash = hashPassword(newPassword, salt, iterations_);

    std::lock_guard lock(mutex_);
    // Another call may have used the same code, or its time may have run out, during the hashing.
    const auto reset = liveCode();
    auto account = reset ? accounts_.byUid(reset->uid) : std::nullopt;
    if (!account) return invalid();
    account->salt = salt;
    account->passwordHash = hash;
    account->iterations = iterations_;
    account->emailVerified = true;
    // Whoever held the account before the reset may hold its identity tokens too: they end with it.
    ++account->tokenGeneration;
    if (auto error = accounts_.put(*account)) return internalError(*error);
    // Moved on after the put, so a service that sees the new count and verifies its token again
    // meets the new generation. The release pairs with the acquire in revocations().
    revocations_.fetch_add(1, std::memory_order_release);
    resetCodes_.erase(key);
    // Lifts a lockout, so the owner can sign in with the new password at once.
    failures_.erase(account->uid);
    // The new generation stops only identity tokens already issued. A surviving refresh token
    // would get a fresh one with the new generation, so the sessions have to go as well.
    if (auto error = accounts_.removeSessionsOf(account->uid)) return internalError(*error);
    return std::nullopt;
}

std::vector<PasswordResetMail> AuthServer::passwordResetOutbox() const {
    std::lock_guard lock(mutex_);
    return outbox_;
}

OptionalError AuthServer::sendEmailVerification(const std::string& email) {
    std::lock_guard lock(mutex_);
    // Kept in a map of its own, so a verification code cannot be used to set a password, nor a
    // reset code here.
    return mailCode(email, verificationCodes_, verificationOutbox_);
}

// Nothing slow happens here, so one lock covers it all and found stays valid down to the erase.
// The generation is left alone: identity tokens already issued stay valid and say unverified until
// the next refresh.
OptionalError AuthServer::confirmEmailVerification(const std::string& code) {
    std::lock_guard lock(mutex_);
    const auto found = verificationCodes_.find(crypto::sha256Hex(code));
    auto account = found != verificationCodes_.end() && found->second.expiresAtMs > world_.nowMs()
                       ? accounts_.byUid(found->second.uid)
                       : std::nullopt;
    if (!account) return authError(AuthError::InvalidResetCode, "The verification code is unknown, used or expired.");
    account->emailVerified = true;
    if (auto error = accounts_.put(*account)) return internalError(*error);
    verificationCodes_.erase(found);
    return std::nullopt;
}

std::vector<EmailVerificationMail> AuthServer::emailVerificationOutbox() const {
    std::lock_guard lock(mutex_);
    return verificationOutbox_;
}

// Makes no account and touches no guarded state, hence no lock. The account appears when
// signInWithCustomToken first sees the uid.
Result<std::string> AuthServer::mintCustomToken(const std::string& uid) {
    if (auto error = checkUid(uid)) return Result<std::string>::failure(*error);
    const int64_t now = world_.nowMs();
    return Result<std::string>::success(signer_.sign("custom", {{"uid", uid}, {"iat", now}, {"exp", now + kCustomTokenLifetimeMs}}));
}

// Checks the signature, then the claims, then the expiry, then the account. An expired token
// therefore answers UserTokenExpired even if its account is gone or was reset.
Result<IdTokenClaims> AuthServer::verifyIdToken(const std::string& idToken) const {
    const auto claims = signer_.open(idToken, "id");
    const auto invalid = [] { return authError(AuthError::InvalidUserToken, "The identity token is not valid."); };
    if (!claims) return Result<IdTokenClaims>::failure(invalid());
    IdTokenClaims result;
    int64_t generation = 0;
    try {
        // A token without the claim counts as generation 0. A claim of another type throws and is
        // answered as invalid.
        generation = claims->value("gen", int64_t{0});
        result = IdTokenClaims{claims->at("uid").get<std::string>(), claims->at("email").get<std::string>(),
                               claims->at("iat").get<int64_t>(), claims->at("exp").get<int64_t>(),
                               claims->value("email_verified", false), generation};
    } catch (const nlohmann::json::exception&) {
        return Result<IdTokenClaims>::failure(invalid());
    }
    if (result.expiresAtMs <= world_.nowMs()) {
        return Result<IdTokenClaims>::failure(authError(AuthError::UserTokenExpired, "The identity token has expired."));
    }
    {
        std::lock_guard lock(mutex_);
        const auto account = accounts_.byUid(result.uid);
        // A token signed at generation 2 is refused once a reset has moved the account to 3,
        // however much of its lifetime is left.
        if (!account || account->tokenGeneration != generation) {
            return Result<IdTokenClaims>::failure(
                authError(AuthError::InvalidUserToken, "The identity token no longer speaks for its account."));
        }
    }
    return Result<IdTokenClaims>::success(std::move(result));
}

std::optional<int64_t> AuthServer::tokenGeneration(const std::string& uid) const {
    std::lock_guard lock(mutex_);
    const auto account = accounts_.byUid(uid);
    if (!account) return std::nullopt;
    return account->tokenGeneration;
}

}  // namespace platform::cloud
