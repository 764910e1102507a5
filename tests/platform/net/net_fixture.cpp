/*
 * Runs URL requests against a loopback server inside the test's World and records what the loader
 * reports. serve() starts the server and allows its address, and has to come before a request to
 * that server. start() wires callbacks that write into a shared UrlRecording, and load() adds the
 * wait for completion. fixedRoute() and patternBytes() supply routes and bodies to serve.
 */
#include "tests/platform/net/net_fixture.h"

namespace tandivo::test {

using namespace platform::net;

void NetTest::serve(std::vector<LoopbackRoute> routes) {
    auto started = LoopbackServer::start(testWorld.world(), std::move(routes));
    ASSERT_TRUE(started.ok()) << started.error->text();
    server = std::move(*started.value);
    // As the application allows a service it names: the server's own address, on this loader.
    loader.allowHost(*UrlAddress::parse(server->url()));
}

// Returns without waiting for the request to complete. The callbacks share ownership of the
// recording, so it outlives this call however late they run.
std::shared_ptr<UrlRecording> NetTest::start(UrlRequest request, platform::Queue* queue, UrlTask* task) {
    auto recording = std::make_shared<UrlRecording>();
    platform::Queue* expectedQueue = queue ? queue : &device.mainQueue();
    platform::Device* expectedDevice = &device;
    const auto check = [recording, expectedQueue, expectedDevice] {
        // The flag is only ever cleared, so one callback in the wrong place marks the whole
        // recording.
        if (platform::Queue::current() != expectedQueue || platform::Device::currentOrNull() != expectedDevice) {
            recording->onRightQueueWithDevice = false;
        }
    };
    UrlCallbacks callbacks;
    // Passed on as given: a null queue tests the loader's own default, which check() expects to be
    // the main queue.
    callbacks.queue = queue;
    callbacks.onResponse = [recording, check](const UrlResponse& response) {
        check();
        recording->response = response;
        recording->events.push_back("response " + std::to_string(response.status));
    };
    callbacks.onData = [recording, check](const platform::Bytes& chunk) {
        check();
        recording->body.insert(recording->body.end(), chunk.begin(), chunk.end());
        recording->events.push_back("data " + std::to_string(chunk.size()));
    };
    callbacks.onProgress = [recording, check](int64_t received, int64_t expected) {
        check();
        recording->progress.emplace_back(received, expected);
        recording->events.push_back("progress " + std::to_string(received) + "/" + std::to_string(expected));
    };
    callbacks.onComplete = [recording, check](const platform::OptionalError& error) {
        check();
        ++recording->completions;
        // Success stores an empty error in the outer optional, which makes done() true and ends
        // the wait in load().
        recording->completion = error;
        recording->events.push_back(error ? "error " + std::to_string(error->code) : "complete");
    };
    // The block refers to this call's locals, so it relies on runAsMain() having run it before
    // returning.
    device.runAsMain([&] {
        UrlTask started = loader.start(std::move(request), std::move(callbacks));
        if (task) *task = started;
    });
    return recording;
}

std::shared_ptr<UrlRecording> NetTest::load(UrlRequest request) {
    auto recording = start(std::move(request));
    EXPECT_TRUE(testWorld.waitFor([&] { return recording->done(); }));
    testWorld.drain();  // anything that would wrongly follow the completion
    return recording;
}

LoopbackRoute fixedRoute(std::string pattern, platform::Bytes body, int status, bool chunked,
                         std::shared_ptr<std::atomic<int>> calls) {
    // The body is copied into each response, so repeated calls get it whole.
    return LoopbackRoute{"GET", std::move(pattern), [body = std::move(body), status, chunked, calls](const LoopbackRequest&) {
                             if (calls) ++*calls;
                             LoopbackResponse response;
                             response.status = status;
                             response.body = body;
                             response.chunked = chunked;
                             return response;
                         }};
}

platform::Bytes patternBytes(size_t n) {
    platform::Bytes bytes(n);
    // A period of 251 does not line up with power-of-two chunks: byte 1024 is 20, not 0, so
    // swapped chunks differ.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

}  // namespace tandivo::test
