#pragma once
// Which addresses one Device's UrlLoader may reach over the network: http and https only, to the origins
// (scheme, host and port) allowed on it, exactly; an allowed loopback server of its World only while the
// Device is reachable. A loopback server is not reachable merely because it is the World's.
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

    // Allows the scheme, host and port of address, exactly: not the host's other ports, nor the other scheme.
    void allowHost(const UrlAddress& address);

    // Nothing when address may be loaded; else why not (NotAllowed, or Unavailable for a World service
    // while the Device is unreachable).
    OptionalError admit(const UrlAddress& address) const;
    bool isWorldService(const UrlAddress& address) const;

private:
    Device& device_;
    UrlHandlerRegistry& registry_;
    mutable std::mutex mutex_;
    struct Origin {
        std::string scheme;  // lower case
        std::string host;    // lower case
        int port = 0;
        auto operator<=>(const Origin&) const = default;
    };
    std::set<Origin> origins_;
};

// The refusal for any World service (loopback server or in-process handler) when the Device cannot reach it.
Error unreachableError(const std::string& url);

}  // namespace platform::net
