// URL loading over the network path (libcurl) against loopback servers of the World.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "tests/platform/net/net_fixture.h"
#include "tests/support/json.h"

namespace tandivo::test {
namespace {

using namespace platform::net;
using platform::bytesOf;
using platform::textOf;

// A port on 127.0.0.1 that accepts connections into its backlog and never answers.
class SilentPort {
public:
    // The address is zero-initialised, so the bind asks for port 0 and the system picks a free
    // one. Nothing calls accept(): the kernel completes connections into the backlog by itself, so
    // a client connects and then waits for an answer.
    SilentPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed to bind as the size of the address and to getsockname as in-out, where it must
        // hold the buffer's size beforehand.
        socklen_t length = sizeof(address);
        EXPECT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(::listen(socket_, 8), 0);
        // The chosen port is known only after the bind, so it is read back here, in network byte
        // order.
        EXPECT_EQ(::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(socket_); }
    int port() const { return port_; }

private:
    int socket_;
    int port_ = 0;
};

// The same 10000 bytes are served once with a length and once chunked, so the two runs differ just
// in whether the total is known beforehand.
TEST_F(NetTest, LoadsBodyWithResponseDataAndProgressInOrder) {
    const auto body = patternBytes(10000);
    serve({fixedRoute("/known", body), fixedRoute("/chunked", body, 200, true)});
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        // A chunked answer announces no length, which is reported as -1 both in the response and
        // as the total of the progress events.
        const int64_t expected = chunked ? -1 : 10000;
        const auto r = load({.url = server->url(chunked ? "/chunked" : "/known")});

        EXPECT_EQ(r->errorCode(), 0);
        EXPECT_EQ(r->body, body);
        ASSERT_TRUE(r->response);
        EXPECT_EQ(r->response->status, 200);
        EXPECT_EQ(r->response->expectedLength, expected);
        EXPECT_EQ(r->response->url, server->url(chunked ? "/chunked" : "/known"));
        // The least possible list is response, data, progress, complete. How many pieces the body
        // comes in depends on the transfer, so the exact count is left open.
        ASSERT_GE(r->events.size(), 4u);
        EXPECT_EQ(r->events.front(), "response 200");
        EXPECT_EQ(r->events.back(), "complete");
        EXPECT_EQ(r->completions, 1);
        ASSERT_FALSE(r->progress.empty());
        // The last report must cover the whole body: {10000, 10000} with a length, {10000, -1}
        // when chunked.
        EXPECT_EQ(r->progress.back(), std::make_pair(int64_t{10000}, expected));
        for (size_t i = 0; i < r->progress.size(); ++i) {
            EXPECT_EQ(r->progress[i].second, expected);
            if (i > 0) {
                // Strictly greater, because a progress event without new bytes would be a repeat.
                EXPECT_GT(r->progress[i].first, r->progress[i - 1].first);
            }
        }
        EXPECT_TRUE(r->onRightQueueWithDevice);
    }
}

// For these statuses the error is the sole event. The caller sees no response and no piece of the
// page, so an error page cannot be taken for content.
TEST_F(NetTest, StatusOutsideTwoHundredIsAnErrorWithoutBody) {
    const auto page = bytesOf("<html>error page that must not become content</html>");
    serve({fixedRoute("/404", page, 404), fixedRoute("/500", page, 500), fixedRoute("/302", page, 302),
           fixedRoute("/401", page, 401)});
    for (const int status : {404, 500, 302, 401}) {
        SCOPED_TRACE(status);
        const auto r = load({.url = server->url("/" + std::to_string(status))});
        EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::HttpStatus)});
        // There are two levels of optional here: done() tells that a completion arrived, and the
        // inner value tells that it carried an error. Both are needed before the error is read
        // below.
        ASSERT_TRUE(r->done() && *r->completion);
        EXPECT_EQ((*r->completion)->domain, kNetErrorDomain);
        // The refused status is still available to the caller through the error's details.
        EXPECT_EQ((*r->completion)->userInfo["status"], status);
        EXPECT_TRUE(r->body.empty());
    }
}

// The cap is tested on both sides of its edge and with both kinds of length, since an announced
// length can be refused up front while a chunked body has to be counted as it arrives.
TEST_F(NetTest, SizeCapStopsTheTransfer) {
    serve({fixedRoute("/5000", patternBytes(5000)), fixedRoute("/5000-chunked", patternBytes(5000), 200, true),
           fixedRoute("/4096", patternBytes(4096)), fixedRoute("/4096-chunked", patternBytes(4096), 200, true)});
    struct Case {
        std::string path;
        int64_t expectedError;
    };
    const std::vector<Case> cases = {
        {"/5000", codeOf(NetError::TooLarge)},  // refused on its announced length, before any byte
        {"/5000-chunked", codeOf(NetError::TooLarge)},
        {"/4096", 0},
        {"/4096-chunked", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = load({.url = server->url(c.path), .maxBytes = 4096});
        EXPECT_EQ(r->errorCode(), c.expectedError);
        // Pieces may already have been delivered when the chunked body passes the cap, so a failed
        // load can leave a partial body, though not one larger than the cap.
        EXPECT_LE(r->body.size(), 4096u);
        if (c.expectedError == 0) {
            EXPECT_EQ(r->body, patternBytes(4096));
        }
        // 5000 is announced and exceeds 4096, so here, unlike in the chunked case, no piece at all
        // may arrive.
        if (c.path == "/5000") {
            EXPECT_TRUE(r->body.empty());
        }
    }
}

// Unlike start(), fetch() gathers the pieces itself and calls back once with the result.
TEST_F(NetTest, FetchHandsOverTheWholeBodyOrNothing) {
    serve({fixedRoute("/ok", patternBytes(3000)), fixedRoute("/missing", bytesOf("error page"), 404),
           fixedRoute("/big", patternBytes(5000), 200, true)});
    struct Case {
        std::string path;
        int64_t expectedError;
        size_t bodySize;
    };
    // "/big" delivers pieces before it passes the cap: they must not reach the caller as content.
    const std::vector<Case> cases = {{"/ok", 0, 3000}, {"/missing", codeOf(NetError::HttpStatus), 0},
                                     {"/big", codeOf(NetError::TooLarge), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<UrlResult> result;
        std::vector<int64_t> received;
        // The request is made from the device's main-queue context, and the outcome is then
        // awaited outside it.
        device.runAsMain([&] {
            loader.fetch(
                {.url = server->url(c.path), .maxBytes = 4096}, [&](UrlResult r) { result = std::move(r); },
                [&](int64_t got, int64_t) { received.push_back(got); });
        });
        ASSERT_TRUE(testWorld.waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(result->error ? result->error->code : 0, c.expectedError);
        EXPECT_EQ(result->body.size(), c.bodySize);
        // The response is withheld on failure as well, even for "/missing", where the server did
        // send a status.
        EXPECT_EQ(result->response.has_value(), c.expectedError == 0);
        if (c.expectedError == 0) {
            EXPECT_EQ(result->body, patternBytes(3000));
            // The last progress report equals the size of the body handed over, 3000 bytes.
            EXPECT_EQ(received.back(), 3000);
        }
    }
}

TEST_F(NetTest, SilentServerTimesOut) {
    SilentPort silent;
    loader.allowHost(*UrlAddress::parse("http://127.0.0.1:" + std::to_string(silent.port())));
    // The connection itself succeeds thanks to the backlog, so it is the 200 ms limit that ends
    // the load and not a refused connection.
    const auto r = load({.url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/", .timeoutMs = 200});
    EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::TimedOut)});
}

TEST_F(NetTest, AnAllowedOriginAdmitsItsSchemeHostAndPortOnly) {
    // Both ports are open. If the second were let through by mistake, the load would end as
    // TimedOut, which keeps a refusal apart from a failed connection.
    SilentPort allowed, other;
    const std::string host = "http://127.0.0.1:";
    // The path and query given here do not narrow the permission, as the first case shows by
    // loading a different path.
    loader.allowHost(*UrlAddress::parse(host + std::to_string(allowed.port()) + "/service/call?x=1"));
    struct Case {
        std::string url;
        NetError error;  // TimedOut: the address was reached (the port answers nothing)
    };
    // Each refused case changes one part of the allowed origin: the port, the scheme, or the host.
    // "localhost" is refused although it commonly names the same machine, because the host is
    // compared as written and not by what it resolves to.
    const std::vector<Case> cases = {
        {host + std::to_string(allowed.port()) + "/any/other/path", NetError::TimedOut},
        {host + std::to_string(other.port()) + "/", NetError::NotAllowed},
        {"https://127.0.0.1:" + std::to_string(allowed.port()) + "/", NetError::NotAllowed},
        {"http://localhost:" + std::to_string(allowed.port()) + "/", NetError::NotAllowed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = load({.url = c.url, .timeoutMs = 200});
        EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(c.error)});
    }
}

TEST_F(NetTest, RefusesAddressesOutsideTheAllowListBeforeAnyTransfer) {
    // Allowed with capital letters and without a port. The cases below then come close to this
    // entry in different ways and must still be refused.
    loader.allowHost(*UrlAddress::parse("http://Listed.Example"));
    struct Case {
        std::string url;
        NetError error;
    };
    // Two kinds of refusal are kept apart. NotAllowed is for an address that can be read but is
    // not admitted; BadRequest is for text that cannot serve as an address. The last case begins
    // with the allowed host, yet its line break would end the request line and add a header.
    const std::vector<Case> cases = {
        {"file:///etc/passwd", NetError::NotAllowed},
        {"FILE:///etc/passwd", NetError::NotAllowed},
        {"ftp://listed.example/file", NetError::NotAllowed},
        {"gopher://listed.example/", NetError::NotAllowed},
        {"http://unlisted.example/data", NetError::NotAllowed},
        {"https://listed.example.unlisted.example/", NetError::NotAllowed},
        {"http://listed.example@unlisted.example/", NetError::NotAllowed},  // user info is not the host
        {"http://listed.example:8080/", NetError::NotAllowed},              // another port of the host
        {"https://listed.example/", NetError::NotAllowed},                  // the other scheme
        {"http://127.0.0.1:9/", NetError::NotAllowed},                      // loopback, but no server of the World
        {"not an address", NetError::BadRequest},
        {"", NetError::BadRequest},
        {"http://listed.example/a\r\nHost: evil", NetError::BadRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Uses start() and not load(), because the state right after the call matters: no
        // completion may have been delivered yet, and no transfer may be running.
        const auto r = start({.url = c.url});
        EXPECT_FALSE(r->done()) << "completions are never delivered inside start()";
        // Transfers under way appear as "in flight" in the World's description of pending work, so
        // the absence of that text shows that the refusal came first.
        EXPECT_EQ(testWorld.world().describePending().find("in flight"), std::string::npos) << "a transfer was started";
        ASSERT_TRUE(testWorld.waitFor([&] { return r->done(); }));
        EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(c.error)});
        ASSERT_TRUE(*r->completion);
        // The address comes back exactly as given, even when it could not be parsed, so a caller
        // can tell which request failed.
        EXPECT_EQ((*r->completion)->userInfo["url"], c.url);
    }
}

TEST_F(NetTest, RefusesRequestsThatWouldPutSomethingElseOnTheWire) {
    // Shared with the route, which counts the requests that get through to the server.
    auto calls = std::make_shared<std::atomic<int>>(0);
    serve({fixedRoute("/x", bytesOf("x"), 200, false, calls)});
    // In the first case the line break would end the request line early and turn the rest into a
    // header; the header value in the third would add a header of its own. A name with a space is
    // not a valid header name. A time-out of 0 and a negative cap are refused too and do not mean
    // "no limit".
    const std::vector<UrlRequest> cases = {
        {.url = server->url("/x"), .method = "GET /other HTTP/1.1\r\nX:"},
        {.url = server->url("/x"), .method = ""},
        {.url = server->url("/x"), .headers = {{"X-Note", "a\r\nInjected: b"}}},
        {.url = server->url("/x"), .headers = {{"Bad Name", "a"}}},
        {.url = server->url("/x"), .timeoutMs = 0},
        {.url = server->url("/x"), .maxBytes = -1},
    };
    for (const auto& request : cases) {
        const auto r = load(request);
        EXPECT_EQ(r->errorCode(), codeOf(NetError::BadRequest));
    }
    // Zero requests proves that the refusals happened on the client side, not through an answer of
    // the server.
    EXPECT_EQ(*calls, 0);
}

TEST_F(NetTest, FollowsRedirectsOnlyWithinTheHost) {
    // Allowed so that the failure of "/other-host" can come just from the rule against changing
    // hosts and not from the allow list.
    loader.allowHost(*UrlAddress::parse("http://listed.example/"));
    const auto redirect = [](std::string pattern, std::string location, int status = 302) {
        // The location and status are copied into the handler, which runs long after this helper
        // has returned.
        return LoopbackRoute{"GET", std::move(pattern), [location, status](const LoopbackRequest&) {
                                 return LoopbackResponse{.status = status, .headers = {{"Location", location}},
                                                         .body = bytesOf("moved")};
                             }};
    };
    serve({fixedRoute("/target", bytesOf("arrived")), redirect("/relative", "/target"),
           redirect("/other-host", "http://listed.example/target", 301), redirect("/file", "file:///etc/passwd"),
           redirect("/loop", "/loop", 307),
           {"GET", "/absolute", [](const LoopbackRequest& request) {
                // The absolute target is built from the request's own Host header, which carries
                // the port the server was given.
                return LoopbackResponse{.status = 308, .headers = {{"Location", "http://" + request.headers.at("host") + "/target"}}};
            }}});
    struct Case {
        std::string path;
        int64_t expectedError;
    };
    // A relative and an absolute target on the same host are both followed. "/loop" points to
    // itself, and the load must end with an error instead of going round for ever.
    const std::vector<Case> cases = {
        {"/relative", 0},
        {"/absolute", 0},
        {"/other-host", codeOf(NetError::NotAllowed)},  // another host, even an allowed one
        {"/file", codeOf(NetError::NotAllowed)},
        {"/loop", codeOf(NetError::Transport)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = load({.url = server->url(c.path)});
        EXPECT_EQ(r->errorCode(), c.expectedError);
        if (c.expectedError == 0) {
            // The redirect's own body, "moved", must not be mixed into the content.
            EXPECT_EQ(textOf(r->body), "arrived");
            // The response names the address finally reached, not the one that was asked for.
            EXPECT_EQ(r->response->url, server->url("/target"));
        } else {
            EXPECT_TRUE(r->body.empty());
        }
    }
}

TEST_F(NetTest, PostSendsBodyAndHeadersAndSeeOtherContinuesAsGet) {
    serve({
        {"POST", "/functions/(\\w+)",
         [](const LoopbackRequest& request) {
             // A missing header is echoed as "-", so that losing it on the way would show in the
             // compared text.
             const auto header = request.headers.find("authorization");
             return LoopbackResponse{.contentType = "application/json",
                                     .body = bytesOf(request.method + " " + request.matches.at(0) + " " +
                                                     (header == request.headers.end() ? "-" : header->second) + " " +
                                                     textOf(request.body))};
         }},
        {"POST", "/submit",
         [](const LoopbackRequest&) { return LoopbackResponse{.status = 303, .headers = {{"Location", "/result"}}}; }},
        {"GET", "/result",
         [](const LoopbackRequest& request) { return LoopbackResponse{.body = bytesOf(request.method + " " + textOf(request.body))}; }},
    });
    // The handler echoes what it received. The first entry of `matches` is the first group of the
    // pattern, here "archive", and not the whole path.
    const auto call = load({.url = server->url("/functions/archive"),
                            .method = "POST",
                            .headers = {{"Authorization", "Bearer token-1"}, {"Content-Type", "application/json"}},
                            .body = bytesOf(R"({"id":"u2"})")});
    EXPECT_EQ(call->errorCode(), 0);
    EXPECT_EQ(textOf(call->body), R"(POST archive Bearer token-1 {"id":"u2"})");
    EXPECT_EQ(call->response->headers["content-type"], "application/json");

    // A 303 answer makes the client go on with GET and drop the body. The echo is the method, a
    // space and an empty body, hence "GET " with nothing after it.
    const auto submitted = load({.url = server->url("/submit"), .method = "POST", .body = bytesOf("form")});
    EXPECT_EQ(submitted->errorCode(), 0);
    EXPECT_EQ(textOf(submitted->body), "GET ");
}

// On a concurrent queue of a threaded World, pieces arriving back to back could run on several workers
// at once; they must still come one at a time and in order.
TEST(UrlLoaderThreadedTest, CallbacksKeepTheirOrderOnAConcurrentQueue) {
    // Declared before the World that keeps its data there, so it is destroyed after it.
    TempFolder folder;
    auto world = platform::World::create(
        {.dataFolder = folder.path(), .mode = platform::WorldOptions::Mode::Threaded, .threads = 4});
    auto device = world->makeDevice("phone");
    // Half a mebibyte, large enough to arrive in many pieces and give overlapping callbacks a
    // chance to show.
    const auto body = patternBytes(512 * 1024);
    auto started = LoopbackServer::start(*world, {fixedRoute("/big", body, 200, true)});
    ASSERT_TRUE(started.ok());
    std::unique_ptr<LoopbackServer> server = std::move(*started.value);

    struct Log {
        std::mutex mutex;
        std::vector<std::string> events;
        platform::Bytes body;
        // Number of callbacks running at this moment. It has to be atomic, because the overlap it
        // detects would mean several threads changing it together.
        std::atomic<int> inside{0};
        std::atomic<bool> overlapped{false}, wrongContext{false}, done{false};
    };
    auto log = std::make_shared<Log>();
    platform::Queue& global = world->globalQueue();
    platform::Device* phone = device.get();
    const auto record = [log, &global, phone](std::string event, const platform::Bytes* chunk) {
        // The post-increment gives the old value, 0 for a callback that runs alone. This is
        // checked before the mutex is taken, since waiting for the lock would put overlapping
        // callbacks in line and hide them.
        if (log->inside++ > 0) log->overlapped = true;
        if (platform::Queue::current() != &global || platform::Device::currentOrNull() != phone) log->wrongContext = true;
        {
            std::lock_guard lock(log->mutex);
            log->events.push_back(std::move(event));
            if (chunk) log->body.insert(log->body.end(), chunk->begin(), chunk->end());
        }
        // Comes last, so the whole callback counts as being inside.
        --log->inside;
    };
    UrlCallbacks callbacks;
    // The queue set here decides where the callbacks run. The global one has several workers, so
    // order does not come from the queue itself.
    callbacks.queue = &global;
    callbacks.onResponse = [record](const UrlResponse&) { record("response", nullptr); };
    callbacks.onData = [record](const platform::Bytes& chunk) { record("data", &chunk); };
    callbacks.onProgress = [record](int64_t, int64_t) { record("progress", nullptr); };
    callbacks.onComplete = [record, log](const platform::OptionalError& error) {
        record(error ? error->text() : "complete", nullptr);
        // Set after the event is recorded, so whoever sees `done` also finds "complete" in the
        // log.
        log->done = true;
    };
    device->shared<UrlLoader>().allowHost(*UrlAddress::parse(server->url()));
    device->shared<UrlLoader>().start({.url = server->url("/big")}, std::move(callbacks));
    ASSERT_TRUE(world->waitFor([&] { return log->done.load(); }));
    // Lets a callback that wrongly follows the completion run before the log is examined.
    world->drain();

    std::lock_guard lock(log->mutex);
    EXPECT_FALSE(log->overlapped);
    EXPECT_FALSE(log->wrongContext);
    EXPECT_EQ(log->body, body);
    ASSERT_GE(log->events.size(), 4u);
    EXPECT_EQ(log->events.front(), "response");
    EXPECT_EQ(log->events.back(), "complete");
    // Between the first and the last event the list must be pairs of data and progress. With 6
    // events the loop checks positions 1 and 2, then 3 and 4, and stops before "complete" at 5.
    for (size_t i = 1; i + 1 < log->events.size(); i += 2) {
        EXPECT_EQ(log->events[i], "data") << i;
        EXPECT_EQ(log->events[i + 1], "progress") << i;
    }
}

TEST_F(NetTest, UnreachableDeviceCannotReachTheWorldsServers) {
    auto calls = std::make_shared<std::atomic<int>>(0);
    serve({fixedRoute("/x", bytesOf("x"), 200, false, calls)});
    // Being unreachable cuts the device off even from loopback servers, and the zero count below
    // shows that no request was sent.
    testWorld.world().setReachable(device, false);
    const auto offline = load({.url = server->url("/x")});
    EXPECT_EQ(offline->events, std::vector<std::string>{errorEvent(NetError::Unavailable)});
    EXPECT_EQ(*calls, 0);

    // The same loader works again once the device is reachable, without the address being allowed
    // anew.
    testWorld.world().setReachable(device, true);
    EXPECT_EQ(load({.url = server->url("/x")})->errorCode(), 0);
    EXPECT_EQ(*calls, 1);
}

TEST_F(NetTest, CancelledTaskHearsOnlyTheCancellation) {
    serve({fixedRoute("/x", patternBytes(100000))});
    UrlTask task;
    const auto r = start({.url = server->url("/x")}, nullptr, &task);
    // Cancelled straight after the start, without waiting for an event. Whatever the transfer has
    // done by then, the cancellation must be the one thing heard.
    task.cancel();
    // The completion is awaited, as cancel() is not expected to have delivered it by the time it
    // returns.
    ASSERT_TRUE(testWorld.waitFor([&] { return r->done(); }));
    testWorld.drain();
    EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::Cancelled)});
    task.cancel();  // after completion: nothing more
    testWorld.drain();
    EXPECT_EQ(r->completions, 1);
}

TEST_F(NetTest, AWorldServerIsReachedOnlyAtAnAddressAllowedOnTheLoader) {
    // Counts requests to the unlisted server alone, so a refused load that still touched it would
    // be noticed.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto other = LoopbackServer::start(testWorld.world(), {fixedRoute("/x", bytesOf("other service"), 200, false, calls)});
    ASSERT_TRUE(other.ok());
    const std::unique_ptr<LoopbackServer> unlisted = std::move(*other.value);
    serve({fixedRoute("/x", bytesOf("x")), {"GET", "/aside", [&unlisted](const LoopbackRequest&) {
                                                return LoopbackResponse{.status = 302, .headers = {{"Location", unlisted->url("/x")}}};
                                            }}});
    EXPECT_EQ(load({.url = server->url("/x")})->errorCode(), 0);
    EXPECT_EQ(load({.url = unlisted->url("/x")})->errorCode(), codeOf(NetError::NotAllowed)) << "a server of the World, not allowed here";
    // The redirect stays on the same machine and changes just the port, which is enough to make it
    // another address.
    EXPECT_EQ(load({.url = server->url("/aside")})->errorCode(), codeOf(NetError::NotAllowed)) << "nor through a redirect";
    EXPECT_EQ(*calls, 0);
    // After this the same address loads, so the permission was the one thing lacking before.
    loader.allowHost(*UrlAddress::parse(unlisted->url()));
    EXPECT_EQ(textOf(load({.url = unlisted->url("/x")})->body), "other service");
}

TEST_F(NetTest, AStoppedServersAddressReachesNothing) {
    serve({fixedRoute("/x", bytesOf("x"))});
    // Copied first, because the server object is gone after the reset below.
    const std::string url = server->url("/x");
    // Stopping the server does not withdraw the permission. The load is therefore tried and fails
    // as Transport, where an address not allowed would give NotAllowed.
    server.reset();
    const auto r = load({.url = url});
    EXPECT_EQ(r->errorCode(), codeOf(NetError::Transport)) << "allowed here, but nothing listens";
    EXPECT_TRUE(r->body.empty());
}

TEST_F(NetTest, DroppedDeviceHearsNothingAndLeavesNothingInFlight) {
    serve({fixedRoute("/x", patternBytes(100000), 200, true)});
    auto r = start({.url = server->url("/x")});
    // The device goes while its transfer may still be running. The test keeps its own hold on the
    // record `r`, so it can be read afterwards.
    testWorld.dropDevice("phone");
    testWorld.drain();
    EXPECT_TRUE(r->events.empty());
    // After the drain the transfer must have given up its in-flight entry, or later waits of the
    // World would go on waiting for it.
    EXPECT_EQ(testWorld.world().describePending().find("in flight"), std::string::npos);
}

}  // namespace
}  // namespace tandivo::test
