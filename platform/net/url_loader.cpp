#include "platform/net/url_loader.h"

#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/net/address_policy.h"
#include "platform/net/curl_transfer.h"
#include "platform/net/curl_worker.h"
#include "platform/net/device_link.h"
#include "platform/net/in_process_transfer.h"
#include "platform/net/loopback_server.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_handler_registry.h"
#include "platform/net/url_task_state.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace platform::net {
namespace {

// An HTTP token (RFC 9110): what a method and a header name may be made of.
bool isToken(std::string_view text) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    if (text.empty()) return false;
    for (const char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && extra.find(c) == std::string_view::npos) return false;
    }
    return true;
}

// A request that would put something else on the wire than its caller meant (a CR or LF smuggling a
// header in, a method with spaces) is refused whole.
OptionalError checkRequest(const UrlRequest& request) {
    const auto bad = [&](const std::string& why) { return netError(NetError::BadRequest, why, request.url); };
    if (!isToken(request.method)) return bad("the method \"" + request.method + "\" is not an HTTP token");
    for (const auto& [name, value] : request.headers) {
        if (!isToken(name)) return bad("the header name \"" + name + "\" is not an HTTP token");
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            return bad("the value of header " + name + " holds a line break or a NUL");
        }
    }
    if (request.timeoutMs <= 0) return bad("the time-out must be positive");
    if (request.maxBytes && *request.maxBytes < 0) return bad("the size cap must not be negative");
    return std::nullopt;
}

}  // namespace

UrlLoader::UrlLoader(Device& device)
    : device_(device),
      link_(std::make_shared<DeviceLink>(device)),
      policy_(std::make_shared<AddressPolicy>(device, device.world().shared<UrlHandlerRegistry>())),
      worker_(std::make_shared<CurlWorker>()) {}

UrlLoader::~UrlLoader() {
    link_->close();
    worker_->stop();
}

void UrlLoader::allowHost(const UrlAddress& address) {
    policy_->allowHost(address);
}

UrlTask UrlLoader::start(UrlRequest request, UrlCallbacks callbacks) {
    Queue& queue = callbacks.queue ? *callbacks.queue : device_.mainQueue();
    auto state = std::make_shared<UrlTaskState>(request.url, std::move(callbacks), queue, link_);
    const UrlTask task(state);
    // Whatever the transport queues is this Device's work, whoever called.
    DeviceScope scope(device_);
    World& world = device_.world();

    if (auto refusal = checkRequest(request)) {
        state->finish(std::move(refusal));
        return task;
    }
    if (auto handler = world.shared<UrlHandlerRegistry>().handlerFor(request.url)) {
        if (!device_.reachable()) {
            state->finish(unreachableError(request.url));
        } else {
            startInProcessTransfer(world, std::move(*handler), std::move(request), state);
        }
        return task;
    }
    const auto address = UrlAddress::parse(request.url);
    if (!address) {
        state->finish(netError(NetError::BadRequest, "the address is malformed", request.url));
        return task;
    }
    if (auto refusal = policy_->admit(*address)) {
        refusal->userInfo["url"] = request.url;  // as the caller wrote it, not as normalised
        state->finish(std::move(refusal));
        return task;
    }
    // Named without its query: download addresses may carry access tokens there, and pending work is printed.
    const std::string named = address->text.substr(0, address->text.find_first_of("?#"));
    InFlightTicket ticket = world.beginInFlight(request.method + " " + named);
    if (world.deterministic() && world.shared<UrlHandlerRegistry>().isLoopbackService(*address)) {
        request.headers[kCallerTicketHeader] = std::to_string(ticket.id());
    }
    state->setCancelHook([weak = std::weak_ptr<CurlWorker>(worker_)] {
        if (auto worker = weak.lock()) worker->wake();
    });
    worker_->add(std::make_shared<CurlTransfer>(std::move(request), *address, state, policy_, std::move(ticket)));
    return task;
}

UrlTask UrlLoader::fetch(UrlRequest request, std::function<void(UrlResult)> completion,
                         std::function<void(int64_t received, int64_t expected)> progress, Queue* queue) {
    // The callbacks run one at a time, so they share the result without a lock.
    auto result = std::make_shared<UrlResult>();
    UrlCallbacks callbacks;
    callbacks.queue = queue;
    callbacks.onProgress = std::move(progress);
    callbacks.onResponse = [result](const UrlResponse& response) { result->response = response; };
    callbacks.onData = [result](const Bytes& chunk) { result->body.insert(result->body.end(), chunk.begin(), chunk.end()); };
    callbacks.onComplete = [result, completion = std::move(completion)](const OptionalError& error) {
        if (error) *result = UrlResult{std::nullopt, {}, error};
        if (completion) completion(std::move(*result));
    };
    return start(std::move(request), std::move(callbacks));
}

}  // namespace platform::net
