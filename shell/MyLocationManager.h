#pragma once
// The Device's location tracker: asks for permission once when made, follows every reported place from
// then on, and tells observers through "EVENT_LOCATION_FOUND_LOCATION" and
// "EVENT_LOCATION_PERMISSION_CHANGED". Nothing in the application makes it yet. One per Device
// (instance()); main queue only.
#include <optional>

#include "platform/location/location_service.h"
#include "platform/runtime/subscription.h"

namespace tandivo {

inline constexpr const char* EVENT_LOCATION_FOUND_LOCATION = "EVENT_LOCATION_FOUND_LOCATION";
inline constexpr const char* EVENT_LOCATION_PERMISSION_CHANGED = "EVENT_LOCATION_PERMISSION_CHANGED";

class MyLocationManager {
public:
    MyLocationManager();
    MyLocationManager(const MyLocationManager&) = delete;
    MyLocationManager& operator=(const MyLocationManager&) = delete;

    // The tracker, made on the first call.
    static MyLocationManager& instance();

    // True when access is given, always or while in use.
    bool permissionEnabled() const;
    // True unless access is restricted or denied (so also before the person has been asked).
    bool canAskPermission() const;
    void askPermission();
    // The last place reported; none before the first report and after permission is lost.
    std::optional<platform::Location> getLocation() const { return lastLocation_; }

private:
    void authorizationChanged(platform::LocationAuthorization authorization);
    void locationsReported(const std::vector<platform::Location>& locations);

    std::optional<platform::Location> lastLocation_;
    platform::Subscription updates_;
};

}  // namespace tandivo
