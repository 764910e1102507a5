/*
 * Races a handler's answer against a timer, both ending in the shared UrlTaskState. The timer is
 * armed and its cancel hook set before the handler is queued, so the time limit also covers the
 * wait for a turn on the queue. The first reply cancels the timer and becomes respond, data and
 * finish calls, in that order.
 */
#include "platform/net/in_process_transfer.h"

#include <atomic>

#include "platform/net/ascii.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_task_state.h"
#include "platform/runtime/world.h"

namespace platform::net {
namespace {

void deliver(UrlTaskState& state, UrlHandlerReply reply, std::optional<int64_t> maxBytes) {
    const std::string& url = state.url();
    if (reply.status < 200 || reply.status >= 300) {
        state.finish(httpStatusError(reply.status, url));
        return;
    }
    const auto size = static_cast<int64_t>(reply.body.size());
    // The cap is inclusive: with maxBytes 100, a body of 100 bytes passes and 101 fails, before
    // respond() or data() is called.
    if (maxBytes && size > *maxBytes) {
        state.finish(tooLargeError(*maxBytes, url));
        return;
    }
    UrlResponse response{url, reply.status, {}, size};
    for (auto& [name, value] : reply.headers) response.headers[asciiLower(name)] = std::move(value);
    state.respond(std::move(response));
    if (size > 0) state.data(std::move(reply.body), size, size);
    state.finish(std::nullopt);
}

}  // namespace

void startInProcessTransfer(World& world, UrlHandler handler, UrlRequest request, std::shared_ptr<UrlTaskState> state) {
    Queue& queue = world.globalQueue();
    const Cancellable timer = queue.after(request.timeoutMs, [state, ms = request.timeoutMs] {
        state->finish(timedOutError(ms, state->url()));
    });
    state->setCancelHook([timer] { timer.cancel(); });

    auto answered = std::make_shared<std::atomic<bool>>(false);
    UrlReply reply = [state, timer, answered, maxBytes = request.maxBytes](UrlHandlerReply answer) {
        // exchange returns the earlier value, so only the first call gets past, even when two
        // threads answer at once.
        if (answered->exchange(true)) return;
        timer.cancel();
        deliver(*state, std::move(answer), maxBytes);
    };
    queue.async([handler = std::move(handler), request = std::move(request), reply = std::move(reply), state] {
        if (!state->closed()) handler(request, reply);
    });
}

}  // namespace platform::net
