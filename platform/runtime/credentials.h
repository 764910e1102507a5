#pragma once
// Who is signed in on one Device: written by its authentication client, read by its database and
// storage clients. Thread-safe; observers are called on the thread that changed the value, with no lock held.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/runtime/subscription.h"

namespace platform {

struct CredentialsValue {
    std::string userId;   // "" when signed out
    std::string idToken;  // signed identity token of userId; "" until one is in hand (a session restored offline)
    // World time from which idToken is due for renewal and no longer to be relied on; 0 when not known.
    int64_t idTokenRenewAtMs = 0;

    // Signed in, but without an identity token to rely on at World time nowMs: whatever needs the signed-in
    // identity waits for the renewed token (sent now, it would go as nobody and be refused).
    bool awaitsIdToken(int64_t nowMs) const {
        return !userId.empty() && (idToken.empty() || (idTokenRenewAtMs != 0 && nowMs >= idTokenRenewAtMs));
    }
    bool operator==(const CredentialsValue&) const = default;
};

class Credentials {
public:
    CredentialsValue get() const;
    void set(CredentialsValue value);
    Subscription observe(std::function<void(const CredentialsValue&)> observer);

private:
    mutable std::mutex mutex_;
    CredentialsValue value_;
    std::map<int, std::function<void(const CredentialsValue&)>> observers_;
    int nextObserver_ = 0;
};

}  // namespace platform
