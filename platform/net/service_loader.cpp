#include "platform/net/service_loader.h"

namespace platform::net {

UrlTask ServiceLoader::fetch(UrlRequest request, std::function<void(UrlResult)> completion, Queue* queue) {
    // A malformed address is left to the loader, which refuses it with its usual error.
    if (const auto address = UrlAddress::parse(request.url); address && address->isHttp()) loader_.allowHost(*address);
    return loader_.fetch(std::move(request), std::move(completion), {}, queue);
}

}  // namespace platform::net
