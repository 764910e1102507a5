#pragma once
// The fixture of the URL loading tests: a deterministic World with one Device and its loader, an
// optional loopback server, and a recording of a task's callbacks.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/net/loopback_server.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_loader.h"
#include "tests/support/test_world.h"

namespace tandivo::test {

// Everything one task told its caller, in order: "response 200", "data 1024", "progress 1024/-1",
// "complete" or "error 5".
struct UrlRecording {
    std::vector<std::string> events;
    std::vector<std::pair<int64_t, int64_t>> progress;
    platform::Bytes body;
    std::optional<platform::net::UrlResponse> response;
    std::optional<platform::OptionalError> completion;  // set once the task completed
    int completions = 0;
    bool onRightQueueWithDevice = true;  // every callback ran on the expected queue with the Device current

    bool done() const { return completion.has_value(); }
    // The code of the completion's error, 0 on success.
    int64_t errorCode() const { return completion && *completion ? (*completion)->code : 0; }
};

class NetTest : public ::testing::Test {
protected:
    // Starts a loopback server of the World with routes and allows its address on the loader; the test fails
    // when it cannot.
    void serve(std::vector<platform::net::LoopbackRoute> routes);

    // Starts request as the Device's main-queue code, recording its callbacks (run on queue, or the main
    // queue when null).
    std::shared_ptr<UrlRecording> start(platform::net::UrlRequest request, platform::Queue* queue = nullptr,
                                        platform::net::UrlTask* task = nullptr);
    // start() and wait for the completion.
    std::shared_ptr<UrlRecording> load(platform::net::UrlRequest request);

    TestWorld testWorld;
    platform::Device& device = testWorld.device("phone");
    platform::net::UrlLoader& loader = device.shared<platform::net::UrlLoader>();
    std::unique_ptr<platform::net::LoopbackServer> server;  // stopped before the World goes
};

// The code of a net error, and the event UrlRecording notes for a completion with it.
inline int64_t codeOf(platform::net::NetError error) { return static_cast<int64_t>(error); }
inline std::string errorEvent(platform::net::NetError error) { return "error " + std::to_string(codeOf(error)); }

// A loopback route answering body (with the given status) to every call, counting the calls.
platform::net::LoopbackRoute fixedRoute(std::string pattern, platform::Bytes body, int status = 200,
                                        bool chunked = false, std::shared_ptr<std::atomic<int>> calls = nullptr);

// n bytes of a repeating pattern, so that a misplaced piece shows.
platform::Bytes patternBytes(size_t n);

}  // namespace tandivo::test
