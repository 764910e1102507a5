#include "platform/net/address_policy.h"

#include "platform/net/net_errors.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/device.h"

namespace platform::net {

void AddressPolicy::allowHost(const UrlAddress& address) {
    std::lock_guard lock(mutex_);
    origins_.insert(Origin{address.scheme, address.host, address.port});
}

OptionalError AddressPolicy::admit(const UrlAddress& address) const {
    if (!address.isHttp()) {
        return netError(NetError::NotAllowed, "only http and https addresses may be loaded, not " + address.scheme + ":",
                        address.text);
    }
    bool allowed = false;
    {
        std::lock_guard lock(mutex_);
        allowed = origins_.contains(Origin{address.scheme, address.host, address.port});
    }
    // A World service is reached at its own address only, never because some service of the World listens
    // there: an address found in data must not aim the Device at another service's calls.
    if (!allowed) {
        return netError(NetError::NotAllowed,
                        address.scheme + "://" + address.host + ":" + std::to_string(address.port) + " is not allowed", address.text);
    }
    if (isWorldService(address) && !device_.reachable()) return unreachableError(address.text);
    return std::nullopt;
}

bool AddressPolicy::isWorldService(const UrlAddress& address) const {
    return registry_.isLoopbackService(address);
}

Error unreachableError(const std::string& url) {
    return netError(NetError::Unavailable, "the service is unavailable: the device is offline", url);
}

}  // namespace platform::net
