#pragma once
// A small HTTP server of the World on 127.0.0.1, on a free port, for tests and for the World's own
// services that other processes reach over HTTP. A Device's loader reaches it only where its address is
// allowed (UrlLoader::allowHost, or a ServiceLoader call to it), and as a World service: refused while the
// Device is unreachable, and past any proxy. Routes are fixed at start;
// handlers run on the server's own threads, each call holding a World in-flight ticket so that drain()
// waits for it, and must be thread-safe. Owned by whoever started it; destruction stops it and waits.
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
