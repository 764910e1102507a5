#pragma once
// A small HTTP server of the World on 127.0.0.1, on a free port, for tests and for the World's own
// services that other processes reach over HTTP. A Device's loader reaches it only where its address is
// allowed (UrlLoader::allowHost, or a ServiceLoader call to it), and as a World service: refused while the
// Device is unreachable, and past any proxy. Routes are fixed at start; each call holds a World in-flight
// ticket so that drain() waits for it. In a threaded World handlers run on the server's own threads and must
// be thread-safe; in a deterministic one the server's thread hands each call over to the World's executor, to
// run as a task in the turn the seed gives it, and waits for its answer. Owned by whoever started it;
// destruction stops it and waits (a call still waiting for its turn is answered 503).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {
class World;
}

namespace platform::net {

struct LoopbackRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::map<std::string, std::string> query;
    std::vector<std::string> matches;            // the route pattern's capture groups
    Bytes body;
};

struct LoopbackResponse {
    int status = 200;
    std::map<std::string, std::string> headers;
    std::string contentType = "application/octet-stream";
    Bytes body;
    bool chunked = false;  // sent in pieces without announcing its length
};

using LoopbackHandler = std::function<LoopbackResponse(const LoopbackRequest&)>;

// In a deterministic World a Device's loader names its transfer's in-flight ticket in this header on every call
// to a server of the World, which parks that ticket with its own while the call waits for its turn: the
// transfer waits on the executor then, and the executor goes on. Handlers never see the header.
inline constexpr const char* kCallerTicketHeader = "x-in-flight-ticket";

struct LoopbackRoute {
    std::string method;   // GET, POST, PUT, PATCH, DELETE or OPTIONS
    std::string pattern;  // a regular expression over the whole path, as "/files/(.+)"
    LoopbackHandler handler;
};

class LoopbackServer {
public:
    // Binds and starts serving; fails on an unknown method, a bad pattern or when no port is free.
    static Result<std::unique_ptr<LoopbackServer>> start(World& world, std::vector<LoopbackRoute> routes);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path = "") const;

private:
    struct Impl;
    explicit LoopbackServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
