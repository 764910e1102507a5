#pragma once
// The Device's location hardware and permission, as a stand-in: the test (or the executable) sets the
// authorisation and reports places; location managers hear of both on the Device's main queue. One per
// Device (Device::shared<LocationService>()); any thread may call it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/subscription.h"

namespace platform {

class Device;

enum class LocationAuthorization { NotDetermined, Restricted, Denied, AuthorizedAlways, AuthorizedWhenInUse };

// One reported place, in degrees and metres.
struct Location {
    double latitude = 0;
    double longitude = 0;
    double horizontalAccuracy = 0;
    int64_t timestampMs = 0;
    bool operator==(const Location&) const = default;
};

class LocationService {
public:
    struct Listener {
        std::function<void(LocationAuthorization)> authorizationChanged;
        std::function<void(const std::vector<Location>&)> locationsReported;
    };

    explicit LocationService(Device& device);
    LocationService(const LocationService&) = delete;
    LocationService& operator=(const LocationService&) = delete;

    static LocationService& current();

    LocationAuthorization authorization() const;
    // Test side: the person's answer. Every listener hears of it, even when it does not change.
    void setAuthorization(LocationAuthorization authorization);
    // Test side: what the person will answer to the next when-in-use request (none: the prompt stays open).
    void setWhenInUseAnswer(std::optional<LocationAuthorization> answer);
    // Asks the person for when-in-use access. Only a not-yet-determined authorisation is asked; the answer
    // set with setWhenInUseAnswer becomes the authorisation.
    void requestWhenInUse();
    // Test side: the hardware reports places (every move, at its best accuracy), delivered to every listener.
    void reportLocations(std::vector<Location> locations);

    // The listener is called on this Device's main queue until the subscription ends.
    [[nodiscard]] Subscription listen(Listener listener);

private:
    void deliver(const std::function<void(const Listener&)>& call);

    Device& device_;
    mutable std::mutex mutex_;
    LocationAuthorization authorization_ = LocationAuthorization::NotDetermined;
    std::optional<LocationAuthorization> whenInUseAnswer_;
    // Shared with the subscriptions, which may end after the service is gone.
    struct Listeners {
        std::mutex mutex;
        std::map<int, std::shared_ptr<Listener>> byId;
        int nextId = 0;
    };
    std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
};

}  // namespace platform
