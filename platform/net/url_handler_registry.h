#pragma once
// The addresses the World serves itself, so that URL loading reaches them without leaving the process or
// the allow-list: in-process handlers by address prefix (the storage service, test peers) and the ports
// of the loopback servers it started. A World service (world.shared<UrlHandlerRegistry>()); thread-safe.
// Registrations are RAII tokens that may outlive the World.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/net/url_address.h"
#include "platform/net/url_request.h"
#include "platform/runtime/subscription.h"

namespace platform {
class World;
}

namespace platform::net {

struct UrlHandlerReply {
    int status = 200;
    std::map<std::string, std::string> headers;
    Bytes body;
};

// Answers a request, at once or later, from any thread; only the first reply counts. The handler runs
// on a global queue of the World, and gets the request's full address: whatever follows the prefix is
// data from outside and must be checked by the handler (no "..", no raw joins onto the file system).
using UrlReply = std::function<void(UrlHandlerReply)>;
using UrlHandler = std::function<void(const UrlRequest& request, UrlReply reply)>;

class UrlHandlerRegistry {
public:
    explicit UrlHandlerRegistry(World& world);
    UrlHandlerRegistry(const UrlHandlerRegistry&) = delete;
    UrlHandlerRegistry& operator=(const UrlHandlerRegistry&) = delete;

    // Serves every address that starts with prefix, up to a "/", "?" or "#" boundary (prefix
    // "x://peer" serves "x://peer/a" but not "x://peerless/a"). The longest matching prefix wins; between
    // equal prefixes the latest registration.
    Subscription registerHandler(std::string prefix, UrlHandler handler);
    std::optional<UrlHandler> handlerFor(const std::string& url) const;

    // A loopback server of this World listening on http://127.0.0.1:<port>.
    Subscription registerLoopbackPort(int port);
    bool isLoopbackService(const UrlAddress& address) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::net
