// What a session refuses at once and what the hub refuses later, each with its code and a text that says
// why; and the hub's switches that make sessions, publishers and subscribers fail on purpose.
#include <functional>

#include <gtest/gtest.h>

#include "platform/cloud/auth/client.h"
#include "platform/foundation/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_error.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"
#include "tests/platform/video/video_fixture.h"

namespace tandivo::test {
namespace {

using namespace platform::video;
using platform::OptionalError;
using platform::ui::VideoPanel;

// Puts small groups of simulated peers through video sessions and compares two sources of truth:
// the error a call returns at once, and the events and errors a peer's recorder has heard once the
// World's queues are drained. The table test runs every refusal through the same loop, with A
// already in the session and B making the attempt that a Stage hands it. The tests after it mostly
// arm one of the hub's switches just before the step it should spoil, then check what the session
// reports, what state it is left in and, in several cases, that the next try works.
int64_t codeOf(VideoErrorCode code) { return static_cast<int64_t>(code); }

// A publishes in the session; B tries something.
struct Stage {
    // The members are references to locals of one pass of the table loop, so a Stage must not be
    // kept beyond that pass.
    TestWorld& world;
    VideoHub& hub;
    VideoPeer& a;
    VideoPeer& b;
    const std::string& session;
};

// Runs fn as b's main queue and drains; answers what fn answered.
OptionalError onB(Stage& s, const std::function<OptionalError()>& fn) {
    // fn's result is written through a reference captured from this frame, so this relies on act
    // having run fn before it returns.
    OptionalError answer;
    s.b.act([&] { answer = fn(); });
    return answer;
}

// The stream of A as B's session announced it.
std::shared_ptr<VideoSubscriber> subscriberForA(Stage& s) {
    // B must be connected first, as streamNamed looks among the streams B's recorder has heard of.
    // A's stream is found by A's user id, the name it is published under.
    std::shared_ptr<VideoSubscriber> made;
    s.b.act([&] { made = VideoSubscriber::create(s.b.events().streamNamed(s.a.userId()), s.b.recorder()); });
    return made;
}

// Each attempt sets up its own preconditions and returns the answer of the one call under test.
// For a case with atOnce true that answer is the error itself; for the others it must be empty,
// and the error is taken from B's recorder after the drain.
TEST(VideoRefusals, EachIsTheErrorAtOnceOrTheFailureLaterWithAClearText) {
    struct Case {
        const char* what;
        std::function<OptionalError(Stage&)> attempt;
        VideoErrorCode code;
        bool atOnce;
    };
    const Case cases[] = {
        {"an empty token", [](Stage& s) { return s.b.connect(s.session, ""); }, VideoErrorCode::EmptyToken, true},
        {"another session's token",
         [](Stage& s) { return s.b.connect(s.session, s.hub.issueToken(s.hub.createSessionId(), s.b.userId())); },
         VideoErrorCode::TokenRefused, false},
        {"an unknown token", [](Stage& s) { return s.b.connect(s.session, "made-up-token"); }, VideoErrorCode::TokenRefused, false},
        {"an expired token",
         [](Stage& s) {
             // Moving time on by exactly the lifetime tests the edge: a token whose age equals
             // kVideoTokenLifetimeMs is already refused, not only one older than that.
             const std::string token = s.hub.issueToken(s.session, s.b.userId());
             s.world.advance(kVideoTokenLifetimeMs);
             return s.b.connect(s.session, token);
         },
         VideoErrorCode::TokenRefused, false},
        {"another project key", [](Stage& s) { return s.b.connect(s.session, std::nullopt, "12345678"); },
         VideoErrorCode::WrongProjectKey, false},
        {"another member's token", [](Stage& s) { return s.b.connect(s.session, s.hub.issueToken(s.session, s.a.userId())); },
         VideoErrorCode::NotTokenUser, false},
        {"a signed-out Device",
         [](Stage& s) {
             // Signing out comes before connecting, so the Device has no sign-in for the hub to
             // match with the token's user.
             s.b.act([&] { EXPECT_EQ(s.b.device().shared<platform::cloud::AuthClient>().signOut(), std::nullopt); });
             return s.b.connect(s.session);
         },
         VideoErrorCode::NotTokenUser, false},
        {"an unreachable Device",
         [](Stage& s) {
             // Even with the Device cut off, connect returns no error; the failure reaches the
             // recorder like a refusal by the hub.
             s.world.world().setReachable(s.b.device(), false);
             return s.b.connect(s.session);
         },
         VideoErrorCode::Unreachable, false},
        {"refused connections",
         [](Stage& s) {
             // The switch is left on. That harms no other case, because each pass of the loop has
             // a hub of its own.
             s.hub.setRefuseConnections(true);
             return s.b.connect(s.session);
         },
         VideoErrorCode::ConnectionsRefused, false},
        {"connecting twice",
         [](Stage& s) {
             // The second connect goes to the same session object with a fresh token for B, which
             // leaves the existing connection as the only ground for refusing it.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             return onB(s, [&] { return s.b.session()->connect(s.hub.issueToken(s.session, s.b.userId())); });
         },
         VideoErrorCode::AlreadyConnected, true},
        {"a name not the token's user",
         [](Stage& s) {
             // B is connected with its own token but names its publisher after A, and the session
             // turns this down without waiting for the hub.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             return s.b.publish(std::nullopt, s.a.userId());
         },
         VideoErrorCode::NameNotOwn, true},
        {"publishing before connecting",
         [](Stage& s) {
             // A second session object is made and never connected. Its publisher carries B's own
             // user id, so the name check cannot be what refuses it.
             return onB(s, [&] {
                 auto session = VideoSession::create(s.hub.projectKey(), s.session, s.b.recorder());
                 return session->publish(VideoPublisher::create({}, {.name = s.b.userId()}));
             });
         },
         VideoErrorCode::NotConnected, true},
        {"publishing twice",
         [](Stage& s) {
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             EXPECT_EQ(s.b.publish(), std::nullopt);
             return onB(s, [&] { return s.b.session()->publish(s.b.publisher()); });
         },
         VideoErrorCode::AlreadyPublishing, true},
        {"publishing without a camera",
         [](Stage& s) {
             // The camera goes away after the connection is up, so the refusal comes from publish
             // and not from connect.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             s.b.act([&] { s.b.device().shared<VideoCamera>().setPresent(false); });
             return s.b.publish();
         },
         VideoErrorCode::NoCamera, true},
        {"subscribing before connecting",
         [](Stage& s) {
             // A session that never connected has had no stream announced to it, so the stream is
             // built by hand here.
             return onB(s, [&] {
                 auto session = VideoSession::create(s.hub.projectKey(), s.session, s.b.recorder());
                 auto stream = std::make_shared<VideoStream>(VideoStreamInfo{"stream-1", s.a.userId()}, 0);
                 return session->subscribe(VideoSubscriber::create(stream, {}));
             });
         },
         VideoErrorCode::NotConnected, true},
        {"subscribing twice",
         [](Stage& s) {
             // The same subscriber object is passed twice. The first call has to succeed, or the
             // second would not be a repeat.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             auto subscriber = subscriberForA(s);
             EXPECT_EQ(onB(s, [&] { return s.b.session()->subscribe(subscriber); }), std::nullopt);
             return onB(s, [&] { return s.b.session()->subscribe(subscriber); });
         },
         VideoErrorCode::AlreadySubscribed, true},
        {"another session's stream",
         [](Stage& s) {
             // The subscriber keeps A's stream from the first session. After B connects under a
             // new session id, b.session() is the newer session, to which that stream does not
             // belong.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             auto subscriber = subscriberForA(s);
             EXPECT_EQ(s.b.connect(s.hub.createSessionId()), std::nullopt);
             return onB(s, [&] { return s.b.session()->subscribe(subscriber); });
         },
         VideoErrorCode::ForeignStream, true},
        {"unsubscribing what is not subscribed",
         [](Stage& s) {
             // The subscriber is created but never handed to subscribe, so the session does not
             // know it.
             EXPECT_EQ(s.b.connect(s.session), std::nullopt);
             auto subscriber = subscriberForA(s);
             return onB(s, [&] { return s.b.session()->unsubscribe(subscriber); });
         },
         VideoErrorCode::NotSubscribed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh World for each case keeps a signed-out Device, a missing camera, a moved clock
        // or a switch left on from reaching the next case.
        TestWorld world{{{"auth.pbkdf2Iterations", "2"}, {"video.token_lifetime_ms", std::to_string(kVideoTokenLifetimeMs)}}};
        auto& hub = world.world().shared<VideoHub>();
        const std::string session = hub.createSessionId();
        VideoPeer a(world, "a");
        VideoPeer b(world, "b");
        // A joins before the attempt, which gives B a stream to subscribe to and provides an
        // onlooker who must hear nothing of a refused B.
        a.join(session);
        Stage stage{world, hub, a, b, session};
        // Capture starts after the peers are set up, so that the exact comparison of log lines
        // below sees only what the attempt caused.
        platform::LogCapture log;

        // The drain has to come between the attempt and the reading of errors, since late failures
        // are delivered by queued work. For the unknown token, atOnce is empty and errors.back()
        // then holds TokenRefused; for the empty token, the returned error is used and the
        // recorder is not consulted.
        const OptionalError atOnce = c.attempt(stage);
        world.drain();
        const std::optional<platform::Error> met = c.atOnce ? atOnce : (b.events().errors.empty() ? std::nullopt : std::optional(b.events().errors.back()));
        // This must be an ASSERT because met is dereferenced below. It also ends the whole test,
        // so the cases after a failing one do not run.
        ASSERT_TRUE(met.has_value()) << (c.atOnce ? "no error at once" : "no failure callback");
        if (!c.atOnce) {
            EXPECT_EQ(atOnce, std::nullopt) << "a refusal by the hub comes later, not at once";
        }
        EXPECT_EQ(met->domain, kVideoSessionErrorDomain);
        EXPECT_EQ(met->code, codeOf(c.code)) << met->text();
        EXPECT_FALSE(met->description.empty());
        if (!c.atOnce) {
            // A late refusal leaves the session Ended, not back in Idle.
            EXPECT_EQ(b.session()->state(), VideoSessionState::Ended);
            EXPECT_EQ(a.events().events, std::vector<std::string>{"connected"}) << "A heard nothing of B";
            // The reason, and nothing of the token or the identity.
            EXPECT_EQ(log.lines(), std::vector<std::string>{"VideoHub: refused a connection: " + met->description});
        }
    }
}

TEST_F(VideoTest, DisconnectingASessionThatIsNotConnectedDoesNothing) {
    VideoPeer a(t, "a");
    a.act([&] {
        auto idle = VideoSession::create(hub().projectKey(), sessionId, a.recorder());
        EXPECT_EQ(idle->disconnect(), std::nullopt);
        EXPECT_EQ(idle->state(), VideoSessionState::Idle);
    });
    a.join(sessionId);
    a.act([&] { EXPECT_EQ(a.session()->disconnect(), std::nullopt); });
    // Repeating the call is no error and raises no event: the exact list below has room for a
    // single "disconnected".
    a.act([&] { EXPECT_EQ(a.session()->disconnect(), std::nullopt) << "a second disconnect"; });
    EXPECT_EQ(a.events().events, (std::vector<std::string>{"connected", "disconnected"}));
}

TEST_F(VideoTest, ASwitchedSubscriberFailsAtOnceOrLater) {
    for (const VideoFailureTiming timing : {VideoFailureTiming::AtOnce, VideoFailureTiming::Later}) {
        const bool atOnce = timing == VideoFailureTiming::AtOnce;
        SCOPED_TRACE(atOnce ? "at once" : "later");
        // Each timing gets its own World in place of the fixture's, so the second pass starts with
        // no connections or events from the first.
        TestWorld world{{{"auth.pbkdf2Iterations", "2"}}};
        auto& hub = world.world().shared<VideoHub>();
        const std::string session = hub.createSessionId();
        VideoPeer a(world, "a");
        VideoPeer b(world, "b");
        a.join(session);
        ASSERT_EQ(b.connect(session), std::nullopt);
        hub.failNextSubscriber(timing);
        // Declared outside the lambda because the retry below takes the stream from this failed
        // subscriber.
        std::shared_ptr<VideoSubscriber> subscriber;
        OptionalError answer;
        b.act([&] {
            subscriber = VideoSubscriber::create(b.events().streamNamed(a.userId()), b.recorder());
            answer = b.session()->subscribe(subscriber);
        });
        EXPECT_EQ(answer.has_value(), atOnce);
        if (!atOnce) {
            EXPECT_EQ(b.events().events.back(), "subscriber failed " + a.publisher()->streamId() + ": the video service failed the subscriber");
        }
        // Holds for both timings: whether subscribe returned the error or the callback brought it,
        // the session keeps no reference to count.
        EXPECT_EQ(b.session()->subscriberCount(), 0u) << "the session let the failed subscriber go";
        // The switch fails one subscriber; the next try works.
        b.act([&] { answer = b.session()->subscribe(VideoSubscriber::create(subscriber->stream(), b.recorder())); });
        EXPECT_EQ(answer, std::nullopt);
        EXPECT_EQ(b.session()->subscriberCount(), 1u);
    }
}

TEST_F(VideoTest, ASwitchedPublisherFailsLaterAndItsStreamEnds) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    // B connects first so that it hears A's stream come and go. A connects without publishing,
    // which leaves the switch to be armed just before publish.
    ASSERT_EQ(b.connect(sessionId), std::nullopt);
    ASSERT_EQ(a.connect(sessionId), std::nullopt);
    hub().failNextPublisher();
    EXPECT_EQ(a.publish(), std::nullopt);
    EXPECT_EQ(a.events().events.back(), "publisher failed: the video service failed the publisher");
    // The peer still holds the publisher after the session has dropped it, which is why its view
    // can be examined while session()->publisher() is null.
    EXPECT_EQ(a.publisher()->view()->panel(), VideoPanel::Ended);
    EXPECT_EQ(a.session()->publisher(), nullptr);
    // B hears "connected", then the stream's creation, then its end. The ASSERT on the size
    // protects the indexing, and rfind with position 0 matches a prefix only.
    ASSERT_EQ(b.events().events.size(), 3u);
    EXPECT_EQ(b.events().events[1].rfind("stream created", 0), 0u);
    EXPECT_EQ(b.events().events[2].rfind("stream destroyed", 0), 0u);
    t.advance(500);
    EXPECT_EQ(a.publisher()->view()->panel(), VideoPanel::Ended) << "no frames after the failure";
}

// The failure is returned by the call itself and raises no event. The session stays Connected, so
// the same session can be disconnected by simply calling again.
TEST_F(VideoTest, ASwitchedDisconnectFailsOnceAndTheSessionStays) {
    VideoPeer a(t, "a");
    a.join(sessionId);
    hub().failNextDisconnect();
    OptionalError first;
    a.act([&] { first = a.session()->disconnect(); });
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->code, codeOf(VideoErrorCode::DisconnectFailed));
    EXPECT_EQ(a.session()->state(), VideoSessionState::Connected);
    EXPECT_EQ(a.events().events, std::vector<std::string>{"connected"});
    a.act([&] { EXPECT_EQ(a.session()->disconnect(), std::nullopt); });
    EXPECT_EQ(a.events().events.back(), "disconnected");
}

TEST_F(VideoTest, ASwitchedSubscriberHasNoView) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    // Armed before any subscriber exists, as it affects the next one made. B is listed first
    // below, and it is B's subscriber for A that must lack a view.
    hub().withholdNextSubscriberView();
    joinAndSubscribe({&b, &a});
    // A null view does not mean a failed subscription: subscribed() is true all the same, so
    // callers have to check the view separately.
    EXPECT_EQ(b.viewOf(a.userId()), nullptr);
    EXPECT_TRUE(b.subscriberOf(a.userId())->subscribed());
    // Frames for a subscriber without a view go nowhere, harmlessly.
    t.advance(500);
    EXPECT_EQ(b.session()->subscriberCount(), 1u);
}

TEST_F(VideoTest, ASwitchedStreamIsAnnouncedTwiceAsTheSameStream) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    // B has to be listening before A publishes, and the switch has to be set before A joins, or
    // the doubled announcement would be missed.
    ASSERT_EQ(b.connect(sessionId), std::nullopt);
    hub().announceNextStreamTwice();
    a.join(sessionId);
    ASSERT_EQ(b.events().events.size(), 3u);
    // Both announcements read the same, and the recorder's streams still hold one entry, so a
    // repeat must not be counted as a second stream.
    EXPECT_EQ(b.events().events[1], b.events().events[2]);
    EXPECT_EQ(b.events().streams.size(), 1u);
    VideoPeer c(t, "c");
    c.join(sessionId);
    // The four are "connected", A's stream twice and C's stream once.
    EXPECT_EQ(b.events().events.size(), 4u) << "only the next stream is announced twice";
}

}  // namespace
}  // namespace tandivo::test
