#pragma once
// Value records of the authentication service, shared by the World's AuthServer and each Device's
// AuthClient: the signed-in user, a session as the server hands it out, the claims of an identity token and
// a password-reset mail of the World's outbox. Plain copyable values, safe on any thread.
#include <cstdint>
#include <string>

namespace platform::cloud {

struct AuthUser {
    std::string uid;
    std::string email;  // "" for an account made by a custom token
    bool emailVerified = false;  // its owner proved the address by a code mailed to it
    bool operator==(const AuthUser&) const = default;
};

struct AuthSession {
    AuthUser user;
    std::string idToken;       // HMAC-signed, short-lived; read by the cloud services
    int64_t idTokenIssuedAtMs = 0;   // World time
    int64_t idTokenExpiresAtMs = 0;  // World time
    std::string refreshToken;  // long-lived; exchanged for fresh identity tokens until revoked
};

struct IdTokenClaims {
    std::string uid;
    std::string email;
    int64_t issuedAtMs = 0;
    int64_t expiresAtMs = 0;
    bool emailVerified = false;
    int64_t generation = 0;  // the account's token generation it was issued under

    // The address access rules may grant a role by: the e-mail once its owner proved it, else "". An
    // address anyone can type at sign-up names nobody.
    std::string verifiedEmail() const { return emailVerified ? email : std::string(); }
};

// What the World "mails" to an account's address: the code that resets the password, or the one that
// proves the address.
struct MailedCode {
    std::string email;
    std::string code;
    int64_t sentAtMs = 0;
};
using PasswordResetMail = MailedCode;
using EmailVerificationMail = MailedCode;

}  // namespace platform::cloud
