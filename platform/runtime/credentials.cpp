/*
 * Keeps one value under a mutex and reports changes to observers; readers get copies, and setting
 * an equal value notifies nobody.
 */
#include "platform/runtime/credentials.h"

#include <vector>

namespace platform {

CredentialsValue Credentials::get() const {
    std::lock_guard lock(mutex_);
    return value_;
}

void Credentials::set(CredentialsValue value) {
    std::vector<std::function<void(const CredentialsValue&)>> observers;
    {
        std::lock_guard lock(mutex_);
        if (value_ == value) return;
        value_ = value;
        // Copied so that observers run unlocked and may call back in here without deadlock; one
        // unsubscribed meanwhile may still be called.
        for (auto& [id, observer] : observers_) observers.push_back(observer);
    }
    for (auto& observer : observers) observer(value);
}

Subscription Credentials::observe(std::function<void(const CredentialsValue&)> observer) {
    std::lock_guard lock(mutex_);
    const int id = nextObserver_++;
    observers_.emplace(id, std::move(observer));
    return Subscription([this, id] {
        std::lock_guard inner(mutex_);
        observers_.erase(id);
    });
}

}  // namespace platform
