// Members in one live video session, each on a Device of its own: what they hear, what their views show,
// and how the session ends for the others when one leaves, drops out or loses its connection.
#include <gtest/gtest.h>

#include "platform/media/image.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_error.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"
#include "tests/platform/video/video_fixture.h"
#include "tests/support/ui/tree_dump.h"

namespace tandivo::test {
namespace {

using namespace platform::video;
using platform::media::Image;
using platform::media::Rgba;
using platform::ui::VideoPanel;

// The leftmost bar of the test pattern.
constexpr Rgba kFirstBar{0xC0, 0xC0, 0xC0, 0xFF};

// The publisher pointer is followed unchecked, so the peer must have joined first. Tests that end
// a session copy the id beforehand to compare it with what the others hear afterwards.
std::string streamIdOf(VideoPeer& peer) { return peer.publisher()->streamId(); }

TEST_F(VideoTest, TwoMembersEachSeeTheOthersPatternAndTheirOwn) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    a.join(sessionId);
    b.join(sessionId);

    // A heard B publish; B, connecting after A published, hears A's stream right after connected.
    EXPECT_EQ(a.events().events, (std::vector<std::string>{"connected", "stream created " + streamIdOf(b) + " " + b.userId()}));
    EXPECT_EQ(b.events().events, (std::vector<std::string>{"connected", "stream created " + streamIdOf(a) + " " + a.userId()}));
    // The stream is looked up by user id, so the flags read below are those a was told of, not
    // those of b's own publisher.
    const auto heardOfB = a.events().streamNamed(b.userId());
    ASSERT_TRUE(heardOfB);
    EXPECT_TRUE(heardOfB->hasAudio());
    EXPECT_TRUE(heardOfB->hasVideo());

    a.subscribeAll();
    b.subscribeAll();
    EXPECT_EQ(a.events().events.back(), "subscriber connected " + streamIdOf(b));
    // No World time has passed since subscribing, so no frame has arrived yet and the view still
    // waits for its first one.
    EXPECT_EQ(a.viewOf(b.userId())->panel(), VideoPanel::Waiting);
    t.advance(1000);

    for (VideoPeer* peer : {&a, &b}) {
        // Picks the opposite peer by address, so the same checks run in both directions.
        VideoPeer& other = peer == &a ? b : a;
        SCOPED_TRACE(peer->device().name());
        const auto own = peer->viewOf(peer->userId())->shownFrame();
        const auto remote = peer->viewOf(other.userId())->shownFrame();
        ASSERT_TRUE(own && remote);
        EXPECT_EQ(own->name, peer->userId());
        EXPECT_EQ(own->number, 15) << "15 frames a second of World time";
        EXPECT_EQ(remote->stream, streamIdOf(other));
        EXPECT_EQ(remote->name, other.userId());
        EXPECT_EQ(remote->side, "front");
        EXPECT_EQ(remote->number, 15);
        // The very frame the other made, not a copy of it.
        EXPECT_EQ(remote->image, other.viewOf(other.userId())->shownFrame()->image);
        EXPECT_EQ(remote->image->pixel(5, 5), kFirstBar);
        // Here the images themselves are compared through the pointers, where the check above
        // compares the pointers.
        EXPECT_NE(*remote->image, *own->image) << "each Device draws its own name into its pattern";

        const Image screen = screenOf(*peer, {other.userId()}, "two-members-" + peer->device().name() + ".png");
        // Scale 2: the own tile's first bar, then the other's, both drawn on the screen.
        EXPECT_EQ(screen.pixel(2 * 40, 2 * 40), kFirstBar);
        // Points (40, 40) and (40, 290) become pixels (80, 80) and (80, 580): the same column,
        // with the other member's tile below the own one.
        EXPECT_EQ(screen.pixel(2 * 40, 2 * 290), kFirstBar);
        peer->act([&] {
            const std::string dump = TreeDump::of(peer->device().shared<platform::ui::Application>());
            EXPECT_NE(dump.find("name " + other.userId() + " side front frame 15"), std::string::npos) << dump;
        });
    }
}

TEST_F(VideoTest, ALateJoinerHearsEveryStreamAndTheOthersHearEachLeave) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    VideoPeer c(t, "c");
    a.join(sessionId);
    b.join(sessionId);
    c.join(sessionId);
    // One connected event and one stream created for each of the two members already there. The
    // order of those two streams is left open, so they are looked up by user below.
    ASSERT_EQ(c.events().events.size(), 3u);
    EXPECT_EQ(c.events().events.front(), "connected");
    EXPECT_TRUE(c.events().streamNamed(a.userId()) && c.events().streamNamed(b.userId()));
    // Only a and c subscribe, which gives each of them two subscriptions. The counts for c further
    // down start from that 2.
    a.subscribeAll();
    c.subscribeAll();
    t.advance(200);

    const std::string bStream = streamIdOf(b);
    b.act([&] { EXPECT_EQ(b.session()->disconnect(), std::nullopt); });
    EXPECT_EQ(b.events().events.back(), "disconnected");
    EXPECT_EQ(b.publisher()->view()->panel(), VideoPanel::Ended);
    // Both remaining members must hear the same last event, and their views of b must switch to
    // the ended panel by themselves.
    for (VideoPeer* peer : {&a, &c}) {
        EXPECT_EQ(peer->events().events.back(), "stream destroyed " + bStream + " " + b.userId());
        EXPECT_EQ(peer->viewOf(b.userId())->panel(), VideoPanel::Ended) << "the subscription ended with the stream";
    }
    // Of c's two subscriptions only the one to a is left; it drops to 0 once a is gone too.
    EXPECT_EQ(c.session()->subscriberCount(), 1u);

    const std::string aStream = streamIdOf(a);
    // This time a is cut off instead of leaving. For c it looks like any other leave, while a
    // itself gets the Unreachable error and finds its session Ended.
    t.world().setReachable(a.device(), false);
    t.drain();
    EXPECT_EQ(c.events().events.back(), "stream destroyed " + aStream + " " + a.userId());
    ASSERT_FALSE(a.events().errors.empty());
    EXPECT_EQ(a.events().errors.back().code, static_cast<int64_t>(VideoErrorCode::Unreachable));
    EXPECT_EQ(a.session()->state(), VideoSessionState::Ended);
    EXPECT_EQ(c.session()->subscriberCount(), 0u);
    // Three had joined, b left and a was cut off, so the connection left is c's.
    EXPECT_EQ(hub().connectionCount(), 1u);

    // The count is taken before a further second passes, so that a late event from a or b would
    // raise it.
    const size_t heard = c.events().events.size();
    t.advance(1000);
    EXPECT_EQ(c.events().events.size(), heard) << "nothing more from the ones gone";
}

TEST_F(VideoTest, ReleasingTheSessionEndsItsStreamForTheOthers) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    joinAndSubscribe({&a, &b});
    const std::string aStream = streamIdOf(a);
    // No disconnect is called here: letting go of the session must be enough for b to hear the
    // stream end.
    a.releaseSession();
    EXPECT_EQ(b.events().events.back(), "stream destroyed " + aStream + " " + a.userId());
    EXPECT_EQ(hub().connectionCount(), 1u);
    // After the release b's frames have no subscriber left, as a was the only one. The count can
    // therefore stand still only if a's publisher has stopped as well.
    const uint64_t delivered = hub().framesDelivered();
    t.advance(500);
    EXPECT_EQ(hub().framesDelivered(), delivered) << "the released session's publisher made no more frames";
}

// Counts its calls in a counter that outlives it.
class CountingDelegate : public VideoSessionDelegate {
public:
    // The counter is shared with the test, which can go on reading it once the delegate is
    // destroyed.
    explicit CountingDelegate(std::shared_ptr<int> calls) : calls_(std::move(calls)) {}
    void sessionDidConnect(VideoSession&) override { ++*calls_; }
    void streamCreated(VideoSession&, const std::shared_ptr<VideoStream>&) override { ++*calls_; }

private:
    std::shared_ptr<int> calls_;
};

TEST_F(VideoTest, CallbacksComeLaterAndNeverToADelegateReleasedBefore) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    // With a publishing before b connects, a delegate still alive would hear both the connect and
    // a's stream, and the counter would end at 2 instead of 0.
    a.join(sessionId);
    auto calls = std::make_shared<int>(0);
    auto delegate = std::make_shared<CountingDelegate>(calls);
    // Declared outside the act, so the session lives on after it and its state can be read at the
    // end.
    std::shared_ptr<VideoSession> session;
    b.act([&] {
        session = VideoSession::create(hub().projectKey(), sessionId, delegate);
        ASSERT_EQ(session->connect(hub().issueToken(sessionId, b.userId())), std::nullopt);
        EXPECT_EQ(*calls, 0) << "nothing inside the call";
        // Gives up the test's own reference before act returns, while the callbacks are still to
        // come. If the session kept the delegate alive, the counter would rise afterwards.
        delegate.reset();
    });
    EXPECT_EQ(*calls, 0);
    EXPECT_EQ(session->state(), VideoSessionState::Connected) << "the session went on without its delegate";
}

TEST_F(VideoTest, StoppingVideoShowsThePanelAndACameraSwapShowsTheOtherSource) {
    VideoPeer a(t, "a");
    VideoPeer b(t, "b");
    joinAndSubscribe({&a, &b});
    t.advance(200);

    b.act([&] { b.publisher()->setPublishVideo(false); });
    // The stream object is fetched once and asked again after video returns, so its flags must
    // change in place.
    const auto bOnA = a.events().streamNamed(b.userId());
    EXPECT_FALSE(bOnA->hasVideo());
    EXPECT_TRUE(bOnA->hasAudio());
    EXPECT_EQ(a.viewOf(b.userId())->panel(), VideoPanel::Off);
    EXPECT_EQ(b.publisher()->view()->panel(), VideoPanel::Off);
    // Half a second at 15 frames a second would bring about seven frames, and one of them reaching
    // a would replace the Off panel.
    t.advance(500);
    EXPECT_EQ(a.viewOf(b.userId())->panel(), VideoPanel::Off) << "no frames while video is off";
    // The same spot shows the first bar of the pattern while frames arrive; now it must have the
    // panel's dark colour.
    EXPECT_EQ(screenOf(a, {b.userId()}, "video-off-a.png").pixel(2 * 40, 2 * 290), (Rgba{0x1C, 0x1C, 0x1E, 0xFF}));

    const Rgba green{0x20, 0xA0, 0x40, 0xFF};
    b.act([&] {
        // The picture is one solid colour, so the pixels checked below are green at whatever size
        // the frame is drawn. Picture and position are set before video is turned on again.
        ASSERT_EQ(b.device().shared<VideoCamera>().setPicture(VideoCameraPosition::Back, Image(640, 480, green)), std::nullopt);
        b.publisher()->setCameraPosition(VideoCameraPosition::Back);
        b.publisher()->setPublishVideo(true);
    });
    EXPECT_TRUE(bOnA->hasVideo());
    t.advance(200);
    const auto shown = a.viewOf(b.userId())->shownFrame();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->side, "back");
    EXPECT_EQ(shown->image->pixel(160, 120), green);

    const Image screen = screenOf(a, {b.userId()}, "camera-swap-a.png");
    EXPECT_EQ(screen.pixel(2 * 180, 2 * 390), green);
}

TEST_F(VideoTest, TheFrameRateFollowsTheSetting) {
    struct Case {
        const char* setting;
        int64_t framesInASecond;
    };
    // The setting is text. 5 and 30 are taken as they stand, while none and 0 both fall back to 15
    // frames a second.
    for (const Case& c : {Case{"5", 5}, Case{"30", 30}, Case{"none", 15}, Case{"0", 15}}) {
        SCOPED_TRACE(c.setting);
        // The setting is handed over when the World is built, so each case needs a World of its
        // own instead of the fixture's.
        TestWorld world{{{"auth.pbkdf2Iterations", "2"}, {"video.frame_rate", c.setting}}};
        VideoPeer a(world, "a");
        // The session id must come from the hub of this World, not from the fixture's.
        a.join(world.world().shared<VideoHub>().createSessionId());
        world.advance(1000);
        // Nobody subscribes here; the publisher's own view is enough to count the frames it made.
        EXPECT_EQ(a.publisher()->view()->shownFrame()->number, c.framesInASecond);
    }
}

}  // namespace
}  // namespace tandivo::test
