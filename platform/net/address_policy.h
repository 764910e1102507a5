#pragma once
// Which addresses one Device's UrlLoader may reach over the network: http and https only, to the hosts
// allowed on it and to the loopback servers of its World, the latter only while the Device is reachable.
// Owned by the loader; thread-safe (libcurl's worker asks it again on every redirect).
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/error.h"
#include "platform/net/url_address.h"

namespace platform {
class Device;
}

namespace platform::net {

class UrlHandlerRegistry;

class AddressPolicy {
public:
    AddressPolicy(Device& device, UrlHandlerRegistry& registry) : device_(device), registry_(registry) {}
    AddressPolicy(const AddressPolicy&) = delete;
    AddressPolicy& operator=(const AddressPolicy&) = delete;

    // Allows host (a name or an IP address, any port), compared without regard to case.
    void allowHost(const std::string& host);

    // Nothing when address may be loaded; else why not (NotAllowed, or Unavailable for a World service
    // while the Device is unreachable).
    OptionalError admit(const UrlAddress& address) const;
    bool isWorldService(const UrlAddress& address) const;

private:
    Device& device_;
    UrlHandlerRegistry& registry_;
    mutable std::mutex mutex_;
    std::set<std::string> hosts_;  // lower case
};

// The refusal for any World service (loopback server or in-process handler) when the Device cannot reach it.
Error unreachableError(const std::string& url);

}  // namespace platform::net
