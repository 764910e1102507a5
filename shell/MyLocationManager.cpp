#include "shell/MyLocationManager.h"

#include "platform/foundation/notification_center.h"
#include "platform/runtime/device.h"

namespace tandivo {

using platform::LocationAuthorization;

MyLocationManager::MyLocationManager() {
    platform::assertMainQueue("MyLocationManager");
    // Listening first, so that the answer to the request below is heard. Updates start here and never
    // stop: the tracker lives as long as the Device.
    updates_ = platform::LocationService::current().listen({
        [this](LocationAuthorization authorization) { authorizationChanged(authorization); },
        [this](const std::vector<platform::Location>& locations) { locationsReported(locations); },
    });
    if (canAskPermission()) askPermission();
}

MyLocationManager& MyLocationManager::instance() { return platform::Device::current().shared<MyLocationManager>(); }

bool MyLocationManager::permissionEnabled() const {
    const LocationAuthorization authorization = platform::LocationService::current().authorization();
    return authorization == LocationAuthorization::AuthorizedAlways ||
           authorization == LocationAuthorization::AuthorizedWhenInUse;
}

bool MyLocationManager::canAskPermission() const {
    const LocationAuthorization authorization = platform::LocationService::current().authorization();
    return authorization != LocationAuthorization::Restricted && authorization != LocationAuthorization::Denied;
}

void MyLocationManager::askPermission() { platform::LocationService::current().requestWhenInUse(); }

void MyLocationManager::authorizationChanged(LocationAuthorization authorization) {
    platform::NotificationCenter& center = platform::NotificationCenter::current();
    if (authorization == LocationAuthorization::Restricted || authorization == LocationAuthorization::Denied) {
        // Listeners re-read the place on this event, so it must already be gone.
        lastLocation_.reset();
        center.post(EVENT_LOCATION_FOUND_LOCATION);
    }
    center.post(EVENT_LOCATION_PERMISSION_CHANGED);
}

void MyLocationManager::locationsReported(const std::vector<platform::Location>& locations) {
    if (locations.empty()) return;
    lastLocation_ = locations.back();
    platform::NotificationCenter::current().post(EVENT_LOCATION_FOUND_LOCATION);
}

}  // namespace tandivo
