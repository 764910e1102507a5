#include "platform/net/loopback_server.h"

#include <algorithm>
#include <regex>
#include <thread>

#include <httplib.h>

#include "platform/net/ascii.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/subscription.h"
#include "platform/runtime/world.h"

namespace platform::net {

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    Subscription registration;
};

namespace {

constexpr size_t kChunkBytes = 1024;

LoopbackRequest requestOf(const httplib::Request& in) {
    LoopbackRequest request{in.method, in.path, {}, {}, {}, Bytes(in.body.begin(), in.body.end())};
    for (const auto& [name, value] : in.headers) {
        std::string& slot = request.headers[asciiLower(name)];
        slot = slot.empty() ? value : slot + ", " + value;
    }
    for (const auto& [name, value] : in.params) request.query.emplace(name, value);
    for (size_t i = 1; i < in.matches.size(); ++i) request.matches.push_back(in.matches[i].str());
    return request;
}

void answer(LoopbackResponse response, std::shared_ptr<InFlightTicket> ticket, httplib::Response& out) {
    out.status = response.status;
    for (const auto& [name, value] : response.headers) out.set_header(name, value);
    if (!response.chunked) {
        out.set_content(std::string(response.body.begin(), response.body.end()), response.contentType);
        return;
    }
    // The provider runs after the handler returned, while the answer is written: it keeps the ticket.
    auto body = std::make_shared<Bytes>(std::move(response.body));
    out.set_chunked_content_provider(response.contentType, [body, ticket](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
            sink.done();
            return true;
        }
        const size_t size = std::min(kChunkBytes, body->size() - offset);
        return sink.write(reinterpret_cast<const char*>(body->data()) + offset, size);
    });
}

constexpr size_t kMaxRequestBodyBytes = 16 * 1024 * 1024;

httplib::Server::Handler serving(std::weak_ptr<World> weakWorld, LoopbackHandler handler) {
    return [weakWorld = std::move(weakWorld), handler = std::move(handler)](const httplib::Request& in,
                                                                            httplib::Response& out) {
        auto ticket = std::make_shared<InFlightTicket>();
        // The World is held only to take the ticket: this thread must never be the one that ends it.
        if (auto world = weakWorld.lock()) {
            *ticket = world->beginInFlight("loopback " + in.method + " " + in.path);
        } else {
            out.status = 503;
            return;
        }
        answer(handler(requestOf(in)), ticket, out);
    };
}

Error startError(const std::string& why) {
    return netError(NetError::BadRequest, "the loopback server cannot start: " + why, "http://127.0.0.1");
}

}  // namespace

Result<std::unique_ptr<LoopbackServer>> LoopbackServer::start(World& world, std::vector<LoopbackRoute> routes) {
    using Failure = Result<std::unique_ptr<LoopbackServer>>;
    auto impl = std::make_unique<Impl>();
    httplib::Server& server = impl->server;
    using Register = httplib::Server& (httplib::Server::*)(const std::string&, httplib::Server::Handler);
    const std::map<std::string, Register> methods = {
        {"GET", &httplib::Server::Get},       {"POST", &httplib::Server::Post},     {"PUT", &httplib::Server::Put},
        {"PATCH", &httplib::Server::Patch},   {"DELETE", &httplib::Server::Delete}, {"OPTIONS", &httplib::Server::Options},
    };
    for (auto& route : routes) {
        const auto method = methods.find(route.method);
        if (method == methods.end()) return Failure::failure(startError("unknown method " + route.method));
        try {
            (server.*(method->second))(route.pattern, serving(world.weak_from_this(), std::move(route.handler)));
        } catch (const std::regex_error& error) {
            return Failure::failure(startError("bad pattern " + route.pattern + ": " + error.what()));
        }
    }
    server.set_exception_handler([](const httplib::Request&, httplib::Response& out, std::exception_ptr) {
        out.status = 500;
    });
    // One request per connection, so that no worker idles on a kept-alive socket when the server stops.
    server.set_keep_alive_max_count(1);
    // Request bodies are read into memory before routing: bound them so no peer can exhaust it.
    server.set_payload_max_length(kMaxRequestBodyBytes);
    impl->port = server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0) return Failure::failure(startError("no free port on 127.0.0.1"));
    // Bound and listening: connections wait in the backlog until the thread accepts them. stop() does
    // nothing before the accept loop runs, so wait for our own thread to get there.
    impl->thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    impl->registration = world.shared<UrlHandlerRegistry>().registerLoopbackPort(impl->port);
    return Failure::success(std::unique_ptr<LoopbackServer>(new LoopbackServer(std::move(impl))));
}

LoopbackServer::LoopbackServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LoopbackServer::~LoopbackServer() {
    impl_->registration.reset();  // loaders refuse the address from now on, whoever takes the port next
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int LoopbackServer::port() const {
    return impl_->port;
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

}  // namespace platform::net
