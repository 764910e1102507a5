/*
 * Keeps a Device's location permission and passes changes and reported places to listeners. State
 * sits under mutex_, the listener table under a lock of its own, and both kinds of news go through
 * deliver, which posts one main-queue task per listener, so no listener runs inside the call that
 * caused the news.
 */
#include "platform/location/location_service.h"

#include "platform/runtime/device.h"
#include "platform/runtime/queue.h"

namespace platform {

LocationService::LocationService(Device& device) : device_(device) {}

LocationService& LocationService::current() { return Device::current().shared<LocationService>(); }

LocationAuthorization LocationService::authorization() const {
    std::lock_guard lock(mutex_);
    return authorization_;
}

void LocationService::setAuthorization(LocationAuthorization authorization) {
    {
        std::lock_guard lock(mutex_);
        authorization_ = authorization;
    }
    deliver([authorization](const Listener& listener) {
        if (listener.authorizationChanged) listener.authorizationChanged(authorization);
    });
}

void LocationService::setWhenInUseAnswer(std::optional<LocationAuthorization> answer) {
    std::lock_guard lock(mutex_);
    whenInUseAnswer_ = answer;
}

void LocationService::requestWhenInUse() {
    std::optional<LocationAuthorization> answer;
    {
        // The lock ends with this block because setAuthorization takes mutex_ again, and a
        // std::mutex locked twice by one thread is undefined behaviour. The answer is copied, not
        // used up, so it also serves later requests.
        std::lock_guard lock(mutex_);
        if (authorization_ != LocationAuthorization::NotDetermined) return;
        answer = whenInUseAnswer_;
    }
    if (answer) setAuthorization(*answer);
}

void LocationService::reportLocations(std::vector<Location> locations) {
    deliver([locations = std::move(locations)](const Listener& listener) {
        if (listener.locationsReported) listener.locationsReported(locations);
    });
}

Subscription LocationService::listen(Listener listener) {
    std::lock_guard lock(listeners_->mutex);
    const int id = listeners_->nextId++;
    listeners_->byId[id] = std::make_shared<Listener>(std::move(listener));
    // Holding the table weakly lets a subscription end after the service is gone: lock() then
    // answers null and nothing is erased.
    return Subscription([weakListeners = std::weak_ptr<Listeners>(listeners_), id] {
        if (auto listeners = weakListeners.lock()) {
            std::lock_guard inner(listeners->mutex);
            listeners->byId.erase(id);
        }
    });
}

void LocationService::deliver(const std::function<void(const Listener&)>& call) {
    // Weak pointers let the table alone decide whether a listener still hears the news. The lock
    // taken in the task keeps a listener alive through its call, even if it unsubscribes
    // meanwhile.
    std::vector<std::weak_ptr<Listener>> targets;
    {
        std::lock_guard lock(listeners_->mutex);
        for (const auto& [id, listener] : listeners_->byId) targets.push_back(listener);
    }
    // The test side calls from outside any Device's work; the deliveries are this Device's.
    DeviceScope scope(device_);
    // A listener that unsubscribes before its turn on the main queue hears nothing.
    for (std::weak_ptr<Listener>& target : targets) {
        device_.mainQueue().async([target, call] {
            if (auto listener = target.lock()) call(*listener);
        });
    }
}

}  // namespace platform
