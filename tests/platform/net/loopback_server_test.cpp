// The loopback server helper on its own: start failures, the in-flight ticket around each call, and the call
// handed over to a deterministic World's executor.
#include <map>
#include <string>

#include "platform/runtime/queue.h"
#include "tests/platform/net/net_fixture.h"

namespace tandivo::test {
namespace {

using namespace platform::net;
using platform::bytesOf;

TEST(LoopbackServerTest, RefusesRoutesItCannotServe) {
    TestWorld testWorld;
    const auto ok = [](const LoopbackRequest&) { return LoopbackResponse{}; };
    for (const auto& route : {LoopbackRoute{"BREW", "/pot", ok}, LoopbackRoute{"GET", "/(unclosed", ok}}) {
        SCOPED_TRACE(route.method + " " + route.pattern);
        const auto started = LoopbackServer::start(testWorld.world(), {route});
        EXPECT_FALSE(started.ok());
    }
}

TEST_F(NetTest, LoopbackCallsHoldAnInFlightTicket) {
    std::string pendingDuringCall;
    serve({{"GET", "/probe", [this, &pendingDuringCall](const LoopbackRequest&) {
                pendingDuringCall = testWorld.world().describePending();
                return LoopbackResponse{.body = bytesOf("ok")};
            }}});
    EXPECT_EQ(load({.url = server->url("/probe")})->errorCode(), 0);
    EXPECT_NE(pendingDuringCall.find("in flight: loopback GET /probe"), std::string::npos) << pendingDuringCall;
}

// In a deterministic World the server's thread hands a call over: its handler runs as a task of the World's
// executor, and never sees the header that names the caller's transfer.
TEST_F(NetTest, ADeterministicWorldsCallIsAnsweredByATaskOfItsExecutor) {
    platform::Queue* ranOn = nullptr;
    std::map<std::string, std::string> headersSeen;
    serve({{"GET", "/probe", [&](const LoopbackRequest& request) {
                ranOn = platform::Queue::current();
                headersSeen = request.headers;
                return LoopbackResponse{.body = bytesOf("ok")};
            }}});
    EXPECT_EQ(platform::textOf(load({.url = server->url("/probe"), .headers = {{"X-Note", "kept"}}})->body), "ok");
    EXPECT_EQ(ranOn, &testWorld.world().globalQueue());
    EXPECT_EQ(headersSeen["x-note"], "kept");
    EXPECT_FALSE(headersSeen.contains(kCallerTicketHeader));
}

TEST_F(NetTest, TwoServersGetTheirOwnPorts) {
    serve({fixedRoute("/", bytesOf("one"))});
    auto second = LoopbackServer::start(testWorld.world(), {fixedRoute("/", bytesOf("two"))});
    ASSERT_TRUE(second.ok());
    EXPECT_NE((*second.value)->port(), server->port());
    loader.allowHost(*platform::net::UrlAddress::parse((*second.value)->url()));
    EXPECT_EQ(platform::textOf(load({.url = (*second.value)->url("/")})->body), "two");
    EXPECT_EQ(platform::textOf(load({.url = server->url("/")})->body), "one");
}

}  // namespace
}  // namespace tandivo::test
