#pragma once
// The loader of the calls the application makes to services it names itself (the video session service, the
// push publication), kept apart from the Device's UrlLoader, which fetches addresses found in data (media
// files). Each call admits exactly its own scheme, host and port, here only: a member who writes another
// port of a service's host as a media address reaches nothing. A Device object (device.shared<ServiceLoader>());
// any thread or queue.
#include <functional>

#include "platform/net/url_loader.h"

namespace platform::net {

class ServiceLoader {
public:
    explicit ServiceLoader(Device& device) : loader_(device) {}
    ServiceLoader(const ServiceLoader&) = delete;
    ServiceLoader& operator=(const ServiceLoader&) = delete;

    // UrlLoader::fetch of the request, whose address is admitted on this loader first.
    UrlTask fetch(UrlRequest request, std::function<void(UrlResult)> completion, Queue* queue = nullptr);

private:
    UrlLoader loader_;
};

}  // namespace platform::net
