#include "platform/net/loopback_server.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>

#include <httplib.h>

#include "platform/net/ascii.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/subscription.h"
#include "platform/runtime/world.h"

namespace platform::net {

namespace {

// What the server shares with the calls it handed over to a deterministic World's executor: a call's task runs
// its handler only while the server serves, and the server's end waits for a handler under way and answers every
// call still waiting for its turn.
struct HandOverGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopped = false;  // guarded by mutex
    int running = 0;       // handlers under way in handed-over tasks; guarded by mutex
};

}  // namespace

struct LoopbackServer::Impl {
    std::shared_ptr<HandOverGate> gate = std::make_shared<HandOverGate>();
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

// The ticket a Device's loader named in the request (taken out of it), or none.
std::vector<uint64_t> callerTicket(LoopbackRequest& request) {
    const auto header = request.headers.find(kCallerTicketHeader);
    if (header == request.headers.end()) return {};
    const std::string text = header->second;
    request.headers.erase(header);
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc() || end != text.data() + text.size() || id == 0) return {};
    return {id};
}

using Answered = std::shared_ptr<std::optional<LoopbackResponse>>;

// Hands request over to the World's executor, to be answered by a task in the turn the seed gives it; the
// answer lands in the value returned (left empty when the server stops first).
Answered handOver(World& world, const std::shared_ptr<HandOverGate>& gate, const LoopbackHandler& handler,
                  LoopbackRequest request, const InFlightTicket& ticket) {
    auto answered = std::make_shared<std::optional<LoopbackResponse>>();
    std::vector<uint64_t> parked = callerTicket(request);
    parked.push_back(ticket.id());
    world.handOver(
        world.globalQueue(),
        [gate, answered, handler, request = std::move(request)] {
            {
                std::lock_guard lock(gate->mutex);
                if (gate->stopped) return;
                ++gate->running;
            }
            LoopbackResponse response = handler(request);
            {
                std::lock_guard lock(gate->mutex);
                --gate->running;
                *answered = std::move(response);
            }
            gate->changed.notify_all();
        },
        std::move(parked));
    return answered;
}

httplib::Server::Handler serving(std::weak_ptr<World> weakWorld, std::shared_ptr<HandOverGate> gate,
                                 LoopbackHandler handler) {
    return [weakWorld = std::move(weakWorld), gate = std::move(gate), handler = std::move(handler)](
               const httplib::Request& in, httplib::Response& out) {
        auto ticket = std::make_shared<InFlightTicket>();
        LoopbackRequest request = requestOf(in);
        Answered answered;
        {
            // The World is held only to take the ticket and hand the call over: this thread must never be the
            // one that ends it, so it lets go before it waits.
            auto world = weakWorld.lock();
            if (!world) {
                out.status = 503;
                return;
            }
            *ticket = world->beginInFlight("loopback " + in.method + " " + in.path);
            if (world->deterministic()) answered = handOver(*world, gate, handler, std::move(request), *ticket);
        }
        if (!answered) {
            answer(handler(request), ticket, out);
            return;
        }
        std::unique_lock lock(gate->mutex);
        gate->changed.wait(lock, [&] { return answered->has_value() || gate->stopped; });
        if (!answered->has_value()) {
            out.status = 503;
            return;
        }
        LoopbackResponse response = std::move(**answered);
        lock.unlock();
        answer(std::move(response), ticket, out);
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
            (server.*(method->second))(route.pattern, serving(world.weak_from_this(), impl->gate, std::move(route.handler)));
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
    {
        // No handed-over call runs its handler from now on; one under way finishes first.
        std::unique_lock lock(impl_->gate->mutex);
        impl_->gate->stopped = true;
        impl_->gate->changed.wait(lock, [this] { return impl_->gate->running == 0; });
    }
    impl_->gate->changed.notify_all();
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
