#pragma once
// The World's authentication service: accounts by e-mail and password (salted PBKDF2 hashes in the World's
// data folder), sessions (refresh tokens), HMAC-signed expiring identity tokens, custom tokens minted by the
// World, and password resets written to an outbox the World reads. A World service (world.shared<AuthServer>());
// every operation is thread-safe and answers at once. Devices reach it through their AuthClient; the other
// cloud services verify identity tokens here.
//
// Settings: "auth.pbkdf2Iterations" (default 100000; tests lower it), "auth.tokenSecret" (when unset, a random
// secret is made once and kept owner-only in <data>/auth/token_secret so tokens survive restarts),
// "auth.idTokenLifetimeMs" (default one hour).
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/auth/detail/account_store.h"
#include "platform/cloud/auth/detail/token_signer.h"
#include "platform/cloud/auth/records.h"
#include "platform/cloud/detail/ordered_observers.h"
#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {
class World;
}

namespace platform::cloud {

class AuthServer {
public:
    explicit AuthServer(World& world);
    AuthServer(const AuthServer&) = delete;
    AuthServer& operator=(const AuthServer&) = delete;

    // Creates an account and opens a session for it. MissingEmail, InvalidEmail, WeakPassword (fewer than 6
    // characters), EmailAlreadyInUse.
    Result<AuthSession> signUp(const std::string& email, const std::string& password);
    // MissingEmail, InvalidEmail, UserNotFound, WrongPassword; TooManyRequests for a while after 5 wrong
    // passwords in a row for one account.
    Result<AuthSession> signIn(const std::string& email, const std::string& password);
    // Opens a session for the uid of a custom token, making its account on first use. InvalidCustomToken.
    Result<AuthSession> signInWithCustomToken(const std::string& customToken);
    // A fresh identity token for a live session. InvalidUserToken when the session is unknown or revoked.
    Result<AuthSession> refresh(const std::string& refreshToken);
    // Ends a session; unknown tokens are ignored.
    void revoke(const std::string& refreshToken);
    // Writes a reset code for the account to the outbox. MissingEmail, InvalidEmail, UserNotFound.
    OptionalError sendPasswordReset(const std::string& email);

    // World side: a custom token (valid one hour) for uid, which must be usable as a database key.
    Result<std::string> mintCustomToken(const std::string& uid);
    // World side: sets a new password with a mailed code and ends every session of the account. The code
    // came back from the address, which is then verified: whoever signed up with an address not theirs
    // loses the account to the address's owner. InvalidResetCode, WeakPassword.
    OptionalError confirmPasswordReset(const std::string& code, const std::string& newPassword);
    // World side: every reset mail sent so far, oldest first.
    std::vector<PasswordResetMail> passwordResetOutbox() const;

    // Writes a code proving the account's address to the outbox. MissingEmail, InvalidEmail, UserNotFound.
    OptionalError sendEmailVerification(const std::string& email);
    // World side: marks the address of the code's account verified; identity tokens issued from then on
    // say so. InvalidResetCode for a code unknown, used or expired.
    OptionalError confirmEmailVerification(const std::string& code);
    // World side: every verification mail sent so far, oldest first.
    std::vector<EmailVerificationMail> emailVerificationOutbox() const;

    // The claims of a genuine identity token. InvalidUserToken when damaged, forged, of an account that is
    // gone or issued before the account's last password reset; UserTokenExpired once its lifetime has passed
    // (World time).
    Result<IdTokenClaims> verifyIdToken(const std::string& idToken) const;
    // The token generation of uid's account now (a password reset moves it on), or nothing when there is no
    // such account: what a service that keeps a member's grant compares the grant's generation with.
    std::optional<int64_t> tokenGeneration(const std::string& uid) const;
    // How many password resets have ended tokens so far: a service that keeps a verified token for a while
    // verifies it again when this has moved.
    uint64_t revocations() const { return revocations_.load(std::memory_order_acquire); }

    const std::filesystem::path& folder() const { return folder_; }

    // World side: every account, by uid.
    std::vector<AuthUser> accounts() const;
    // World side: whether uid has an account.
    bool hasAccount(const std::string& uid) const;
    // World side: when uid's account was made (World time), which no member can change; nothing without one.
    std::optional<int64_t> accountCreatedAt(const std::string& uid) const;
    // World side: calls observer with each account made from now on (sign-up, first custom-token sign-in),
    // after it is stored and outside the server's lock, on a serial queue of the observer's own, in order.
    // Ends when the Subscription is dropped.
    Subscription observeNewAccounts(std::function<void(const AuthUser& user)> observer);

private:
    struct FailedSignIns {
        int count = 0;
        int64_t lockedUntilMs = 0;
    };
    struct ResetCode {
        std::string uid;
        int64_t expiresAtMs = 0;
    };

    // Caller holds mutex_.
    Result<AuthSession> openSession(const AuthAccount& account);
    // Caller holds mutex_. A new code for the account of email, kept by its hash in codes and written to
    // outbox. UserNotFound.
    OptionalError mailCode(const std::string& email, std::map<std::string, ResetCode>& codes, std::vector<MailedCode>& outbox);
    void recordNewAccount(const AuthAccount& account);
    AuthSession sessionWithFreshIdToken(const AuthAccount& account, std::string refreshToken) const;
    std::string hashPassword(const std::string& password, const std::string& saltBase64, int iterations) const;

    World& world_;
    std::filesystem::path folder_;
    int iterations_;
    int64_t idTokenLifetimeMs_;
    AuthTokenSigner signer_;

    mutable RankedMutex mutex_;
    AuthAccountStore accounts_;                     // guarded by mutex_
    std::map<std::string, FailedSignIns> failures_;  // by uid; guarded by mutex_
    std::map<std::string, ResetCode> resetCodes_;    // by SHA-256 of the code; guarded by mutex_
    std::vector<PasswordResetMail> outbox_;          // guarded by mutex_
    std::map<std::string, ResetCode> verificationCodes_;        // by SHA-256 of the code; guarded by mutex_
    std::vector<EmailVerificationMail> verificationOutbox_;     // guarded by mutex_
    std::atomic<uint64_t> revocations_{0};
    OrderedObservers<int, AuthUser> newAccounts_{world_, "cloud.auth.accounts"};  // records under mutex_
};

}  // namespace platform::cloud
