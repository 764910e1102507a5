// The loopback server helper on its own: start failures, the in-flight ticket around each call, and the call
// handed over to a deterministic World's executor.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// What ran, in order, in a World of seed whose phone starts a loopback call in a task and queues work on two
// other queues in that task, the server's thread handing the call over before that work is queued
// (handOverFirst) or, as a rule, after it.
std::vector<std::string> turnsOfACall(uint64_t seed, bool handOverFirst) {
    TempFolder folder;
    platform::WorldOptions options = TestWorld::seededOptions(folder.path());
    options.seed = seed;
    const auto world = platform::World::create(options);
    const auto phone = world->makeDevice("phone");
    const auto other = world->makeDevice("other");
    const auto serial = world->makeSerialQueue("aside");
    auto ran = std::make_shared<std::vector<std::string>>();
    auto started = LoopbackServer::start(*world, {{"GET", "/probe", [ran](const LoopbackRequest&) {
                                                       ran->push_back("served");
                                                       return LoopbackResponse{.body = bytesOf("ok")};
                                                   }}});
    EXPECT_TRUE(started.ok());
    if (!started.ok()) return {};
    const std::unique_ptr<LoopbackServer> server = std::move(*started.value);
    auto& loader = phone->shared<UrlLoader>();
    loader.allowHost(*UrlAddress::parse(server->url()));
    EXPECT_EQ(world->describePending().find("global.default"), std::string::npos);

    bool answered = false;
    {
        platform::DeviceScope scope(*phone);
        phone->mainQueue().async([&] {
            loader.fetch({.url = server->url("/probe")}, [&](const UrlResult&) {
                ran->push_back("answered");
                answered = true;
            });
            if (handOverFirst) {
                // The server's thread needs nothing of this one to hand the call over.
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (world->describePending().find("global.default") == std::string::npos &&
                       std::chrono::steady_clock::now() < limit) {
                    std::this_thread::yield();
                }
            }
            other->mainQueue().async([ran] { ran->push_back("other"); });
            serial->async([ran] { ran->push_back("aside"); });
            phone->mainQueue().async([ran] { ran->push_back("phone"); });
        });
    }
    EXPECT_TRUE(world->waitFor([&] { return answered; }, 0));
    world->drain();
    return *ran;
}

// The pick among ready queues depends on the seed alone: not on whether the server's thread handed the call
// over before or after the calling task queued its other work.
TEST(LoopbackServerTest, ACallHandedOverWhileItsCallerQueuesTakesTheTurnTheSeedGives) {
    const uint64_t first = TestWorld::seedFromEnvironment();
    for (uint64_t seed = first; seed < first + 12; ++seed) {
        SCOPED_TRACE("World seed " + std::to_string(seed));
        const std::vector<std::string> handedOverFirst = turnsOfACall(seed, true);
        EXPECT_EQ(handedOverFirst.size(), 5u);
        EXPECT_EQ(turnsOfACall(seed, false), handedOverFirst);
    }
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
