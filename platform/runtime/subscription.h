/*
 * Holds one removal callback that runs at most once: moving passes it to the new owner and leaves
 * the source empty.
 */
#pragma once
// An RAII registration: destroying (or resetting) it removes whatever it registered.
#include <functional>
#include <utility>

namespace platform {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> remove) : remove_(std::move(remove)) {}
    Subscription(Subscription&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            reset();
            remove_ = std::exchange(other.remove_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    void reset() {
        // The member is emptied before the callback runs, so a callback that leads back to reset()
        // on this object finds nothing left to call.
        if (auto remove = std::exchange(remove_, nullptr)) remove();
    }
    bool active() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

}  // namespace platform
