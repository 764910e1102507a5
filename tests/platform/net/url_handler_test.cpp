// URL loading through the World's in-process handlers: no thread, World time for time-outs.
#include "platform/net/url_handler_registry.h"
#include "tests/platform/net/net_fixture.h"

namespace tandivo::test {
namespace {

using namespace platform::net;
using platform::bytesOf;
using platform::textOf;

// The handler registered here answers nothing itself. It records the request and parks the reply
// callback in `pending`, so a test decides when to answer, how often, or whether to answer at all.
class InProcessTest : public NetTest {
protected:
    InProcessTest() {
        token = registry().registerHandler("tandivo-peer://alice", [this](const UrlRequest& request, UrlReply reply) {
            ++calls;
            seen = request;
            // Has to be compared inside the handler, because the current queue is a property of
            // the running task and would be something else back in the test body.
            onGlobalQueue = platform::Queue::current() == &testWorld.world().globalQueue();
            pending = std::move(reply);
        });
    }
    UrlHandlerRegistry& registry() { return testWorld.world().shared<UrlHandlerRegistry>(); }

    // Holds the registration. Resetting it takes the handler out of the registry, which
    // RemovedHandlerNoLongerServes relies on.
    platform::Subscription token;
    int calls = 0;
    std::optional<UrlRequest> seen;
    bool onGlobalQueue = false;
    // Belongs to the latest request: a further call of the handler overwrites it.
    UrlReply pending;
};

TEST_F(InProcessTest, RoundTripWithALateReply) {
    const auto r = start({.url = "tandivo-peer://alice/inbox?x=1",
                          .method = "POST",
                          .headers = {{"Authorization", "Bearer t"}},
                          .body = bytesOf("hello")});
    testWorld.drain();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(onGlobalQueue);
    EXPECT_EQ(seen->url, "tandivo-peer://alice/inbox?x=1");
    EXPECT_EQ(seen->method, "POST");
    EXPECT_EQ(seen->headers.at("Authorization"), "Bearer t");
    EXPECT_EQ(textOf(seen->body), "hello");
    EXPECT_FALSE(r->done());

    pending(UrlHandlerReply{.status = 201, .headers = {{"Content-Type", "text/plain"}}, .body = bytesOf("stored")});
    pending(UrlHandlerReply{.status = 500});  // only the first reply counts
    ASSERT_TRUE(testWorld.waitFor([&] { return r->done(); }));
    // Drains once more after completion, so that events caused by the second reply would be in the
    // list before it is compared.
    testWorld.drain();
    // The body "stored" has 6 bytes and arrives as one piece, hence "data 6" and "progress 6/6".
    // Status 201 counts as success just like 200.
    EXPECT_EQ(r->events, (std::vector<std::string>{"response 201", "data 6", "progress 6/6", "complete"}));
    // The handler wrote "Content-Type"; header names reach the caller in lower case.
    EXPECT_EQ(r->response->headers.at("content-type"), "text/plain");
    EXPECT_TRUE(r->onRightQueueWithDevice);
}

TEST_F(InProcessTest, RepliesAreCheckedLikeNetworkAnswers) {
    struct Case {
        UrlHandlerReply reply;
        std::optional<int64_t> maxBytes;
        std::vector<std::string> events;
    };
    // The cap is inclusive: with maxBytes 4096 a body of 5000 bytes fails before a response event
    // is heard, while 4096 bytes pass. An empty body, as with 204, gives neither a data nor a
    // progress event.
    const std::vector<Case> cases = {
        {{.status = 404, .body = bytesOf("not found page")}, std::nullopt, {errorEvent(NetError::HttpStatus)}},
        {{.status = 200, .body = patternBytes(5000)}, 4096, {errorEvent(NetError::TooLarge)}},
        {{.status = 200, .body = patternBytes(4096)}, 4096, {"response 200", "data 4096", "progress 4096/4096", "complete"}},
        {{.status = 204}, std::nullopt, {"response 204", "complete"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.status);
        const auto r = start({.url = "tandivo-peer://alice/x", .maxBytes = c.maxBytes});
        testWorld.drain();
        ASSERT_TRUE(pending);
        pending(c.reply);
        ASSERT_TRUE(testWorld.waitFor([&] { return r->done(); }));
        testWorld.drain();
        EXPECT_EQ(r->events, c.events);
    }
}

TEST_F(InProcessTest, SilentHandlerTimesOutOnWorldTime) {
    const auto r = start({.url = "tandivo-peer://alice/x", .timeoutMs = 30000});
    // 29999 ms is one short of the limit and the next millisecond reaches 30000, so the time-out
    // is pinned to the exact tick.
    testWorld.advance(29999);
    EXPECT_FALSE(r->done());
    testWorld.advance(1);
    EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::TimedOut)});
    pending(UrlHandlerReply{.body = bytesOf("too late")});
    testWorld.drain();
    // The late reply must not complete the request a second time.
    EXPECT_EQ(r->completions, 1);
}

TEST_F(InProcessTest, CancelDropsTheLateReply) {
    UrlTask task;
    const auto r = start({.url = "tandivo-peer://alice/x"}, nullptr, &task);
    // Lets the handler run first, so that `pending` holds a reply to send after the cancellation.
    testWorld.drain();
    task.cancel();
    pending(UrlHandlerReply{.body = bytesOf("after cancel")});
    testWorld.advance(120000);  // the time-out timer is gone too
    EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::Cancelled)});
}

TEST_F(InProcessTest, UnreachableDeviceFailsAtOnceWithoutCallingTheHandler) {
    testWorld.world().setReachable(device, false);
    const auto r = load({.url = "tandivo-peer://alice/x"});
    EXPECT_EQ(r->events, std::vector<std::string>{errorEvent(NetError::Unavailable)});
    EXPECT_EQ(calls, 0);
}

TEST_F(InProcessTest, RemovedHandlerNoLongerServes) {
    // With no handler left for the prefix, the address is refused like one that was not allowed,
    // not reported as unreachable.
    token.reset();
    EXPECT_EQ(load({.url = "tandivo-peer://alice/x"})->errorCode(), codeOf(NetError::NotAllowed));
    EXPECT_EQ(calls, 0);
}

TEST_F(InProcessTest, ReplyAfterTheDeviceIsGoneReachesNobody) {
    const auto r = start({.url = "tandivo-peer://alice/x"});
    // The handler must have run before the device goes, otherwise there would be no reply to send
    // late.
    testWorld.drain();
    testWorld.dropDevice("phone");
    pending(UrlHandlerReply{.body = bytesOf("late")});
    testWorld.drain();
    // Not even a cancellation is reported, since the device that would hear it no longer exists.
    EXPECT_TRUE(r->events.empty());
}

TEST(UrlHandlerRegistryTest, LongestPrefixOnABoundaryServes) {
    TestWorld testWorld;
    UrlHandlerRegistry registry(testWorld.world());
    std::string served;
    // `name` is copied into the returned closure because the parameter ends with this call;
    // `served` is shared by reference among the handlers.
    const auto handler = [&served](std::string name) {
        return [&served, name](const UrlRequest&, UrlReply) { served = name; };
    };
    // The tokens are kept in variables because a registration ends with its token. "first" and
    // "later" share one prefix on purpose: the newer one hides the older.
    auto first = registry.registerHandler("x://peer", handler("first"));
    auto files = registry.registerHandler("x://peer/files/", handler("files"));
    auto later = registry.registerHandler("x://peer", handler("later"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x://peer", "later"},        {"x://peer/a", "later"},      {"x://peer?q=1", "later"},
        {"x://peer#top", "later"},    {"x://peerless/a", ""},       {"x://peer/files/1", "files"},
        {"x://peer/filesX", "later"}, {"y://peer/a", ""},           {"X://PEER/a", ""},
    };
    const auto whoServes = [&](const std::string& url) {
        // Cleared first, so that an address nobody serves gives "" and not the name from the
        // previous call.
        served.clear();
        if (auto found = registry.handlerFor(url)) (*found)(UrlRequest{.url = url}, {});
        return served;
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(whoServes(url), expected) << url;
    // Removing the newer registration brings the older one with the same prefix back into use.
    later.reset();
    EXPECT_EQ(whoServes("x://peer/a"), "first");
}

}  // namespace
}  // namespace tandivo::test
