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
};

// What the World "mails" when a password reset is asked for: the code that resets the password.
struct PasswordResetMail {
    std::string email;
    std::string code;
    int64_t sentAtMs = 0;
};

}  // namespace platform::cloud
