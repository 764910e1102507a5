#pragma once
// URL loading for one Device (device.shared<UrlLoader>()): http and https through libcurl on a worker
// thread, and the World's in-process handlers on its executor. Only allowed addresses are loaded: the
// origins allowed on this loader (a loopback server of the World too: only at an address allowed here) and
// the World's in-process prefixes; anything else (file:, ftp:, an unlisted host or port, a redirect to another
// host) is refused before a byte is sent. Requests
// to the World's services fail with Unavailable while the Device is unreachable. A status outside 2xx is
// an error whose body is never delivered. Any thread or queue may start, cancel or allow; nothing blocks.
#include <functional>
#include <memory>
#include <string>

#include "platform/net/url_address.h"
#include "platform/net/url_request.h"
#include "platform/net/url_result.h"
#include "platform/net/url_task.h"

namespace platform {
class Device;
}

namespace platform::net {

class AddressPolicy;
class CurlWorker;
class DeviceLink;

class UrlLoader {
public:
    explicit UrlLoader(Device& device);
    ~UrlLoader();
    UrlLoader(const UrlLoader&) = delete;
    UrlLoader& operator=(const UrlLoader&) = delete;

    // Lets this loader reach the scheme, host and port of address (a service the application names), and no
    // other port or scheme of that host.
    void allowHost(const UrlAddress& address);

    // Starts the request; its callbacks follow on callbacks.queue (the Device's main queue when null),
    // never inside this call. A refused or malformed request completes with its error and nothing else.
    UrlTask start(UrlRequest request, UrlCallbacks callbacks);

    // start() that gathers the body and hands over the whole result once.
    UrlTask fetch(UrlRequest request, std::function<void(UrlResult)> completion,
                  std::function<void(int64_t received, int64_t expected)> progress = {}, Queue* queue = nullptr);

private:
    Device& device_;
    const std::shared_ptr<DeviceLink> link_;
    const std::shared_ptr<AddressPolicy> policy_;
    const std::shared_ptr<CurlWorker> worker_;
};

}  // namespace platform::net
