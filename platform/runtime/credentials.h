#pragma once
// Who is signed in on one Device: written by its authentication client, read by its database and
// storage clients. Thread-safe; observers are called on the thread that changed the value, with no lock held.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "platform/runtime/subscription.h"

namespace platform {

struct CredentialsValue {
    std::string userId;   // "" when signed out
    std::string idToken;  // signed identity token of userId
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
