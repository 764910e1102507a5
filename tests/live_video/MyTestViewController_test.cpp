// The video-rooms sample: a token fetched from the World's service, the room joined, the sample video
// while alone, participants in the two slots, the microphone button, leaving; and the token fetch's rules.
#include <gtest/gtest.h>

#include "live_video/MyTestViewController.h"
#include "live_video/TokenUtils.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_loader.h"
#include "platform/ui/button.h"
#include "platform/ui/player_view_controller.h"
#include "platform/ui/text_field.h"
#include "platform/video/video_audio_device.h"
#include "platform/video/video_local_audio_track.h"
#include "platform/video/video_remote_participant.h"
#include "platform/video/video_room.h"
#include "platform/video/video_stream.h"
#include "tests/live_video/video_test_screens_fixture.h"

namespace tandivo::test {
namespace {

// Plays the rooms sample on the developer's phone against the World's own token service and hub,
// with VideoPeers as the other participants. The token settings have to be in place before
// connect() is called; the constructor supplies the service's address and a test may replace it.
// connect() types the room and taps the button, and advancing the robot gives the token, the room
// and the frames time to arrive. Results are read from the screen's state and slots, the log and
// what a peer in the room received. One test calls TokenUtils directly, without a screen.
constexpr const char* kRoom = "ward-b";
constexpr const char* kSample = "https://samples.example.org/sample.mp4";

class RoomsSampleTest : public VideoTestScreensTest {
protected:
    // Asks the World's service for its address instead of fixing one. ASSERT macros cannot be used
    // in a constructor, so the failed case is only recorded, and the second ok() check keeps the
    // missing value from being read.
    RoomsSampleTest() {
        const auto addresses = world().shared<platform::video::VideoSessionService>().addresses();
        EXPECT_TRUE(addresses.ok());
        if (addresses.ok()) world().setSetting("video.rooms_token_url", addresses.value->roomsToken);
        world().setSetting("video.rooms_sample_url", kSample);
    }
    std::shared_ptr<MyTestViewController> open() {
        return stack.push([] { return platform::ui::ViewController::create<MyTestViewController>(); });
    }
    // A failed ASSERT here returns from connect() only; the calling test goes on to its own
    // checks.
    void connect() {
        ASSERT_TRUE(robot.paste("roomTextField", kRoom));
        ASSERT_TRUE(robot.tap("connectButton"));
    }
    // A participant joining the room with a rooms token of its own.
    VideoPeer& roomPeer(const std::string& name) {
        // Each peer lives behind a unique_ptr, so a reference handed out earlier stays valid when
        // the vector grows: b is still used after c has been made.
        peers_.push_back(std::make_unique<VideoPeer>(world_, name));
        VideoPeer& made = *peers_.back();
        const std::string token =
            world().shared<platform::video::VideoSessionService>().issueToken(platform::video::kRoomsGrant, made.userId());
        // connect and publish return an error or nothing, so EXPECT_FALSE means they succeeded.
        // roomSessionId turns the room's name into the hub's session id, which puts the peer in
        // the room the screen joins by name.
        EXPECT_FALSE(made.connect(platform::video::VideoHub::roomSessionId(kRoom), token));
        EXPECT_FALSE(made.publish(platform::media::Image(64, 48, platform::media::Rgba{0xC0, 0x40, 0x20, 0xFF})));
        return made;
    }
    // An empty slot gives "", so a participant who is not there fails the comparison without a
    // null dereference.
    std::string identity(const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant) {
        return participant ? participant->identity() : "";
    }
    bool audioDeviceEnabled() {
        bool enabled = false;
        // The audio device is shared per Device, so it has to be asked for on the developer's own,
        // on its main thread.
        robot.onMain([&] { enabled = developer.device().shared<platform::video::VideoAudioDevice>().enabled(); });
        return enabled;
    }
    std::string micTitle(const std::shared_ptr<MyTestViewController>& screen) {
        std::string title;
        robot.onMain([&] { title = screen->micButton()->currentTitle(); });
        return title;
    }

    // Declared in the derived class, so the peers are destroyed before the inherited world_ they
    // were made with.
    std::vector<std::unique_ptr<VideoPeer>> peers_;
};

TEST_F(RoomsSampleTest, AFetchedTokenJoinsTheRoomAndTheSlotsFollowTheParticipants) {
    auto screen = open();
    // Interface states as these tests meet them: 0 outside a room, 1 in the room alone, 2 with
    // somebody else there.
    EXPECT_EQ(screen->interfaceState(), 0);
    EXPECT_EQ(logLinesWith(log, "Video track created"), 1u);
    connect();
    robot.advance(200);
    // One line for each step, exactly once: fetch the token, try the room, connected under the
    // user id the token was issued for.
    EXPECT_EQ(logLinesWith(log, "Fetching an access token"), 1u);
    EXPECT_EQ(logLinesWith(log, std::string("Attempting to connect to room ") + kRoom), 1u);
    EXPECT_EQ(logLinesWith(log, std::string("Connected to room ") + kRoom + " as " + developer.userId()), 1u);
    // Alone: the sample video plays behind everything.
    EXPECT_EQ(screen->interfaceState(), 1);
    ASSERT_TRUE(screen->videoPlayer());
    EXPECT_EQ(screen->videoPlayer()->url(), kSample);
    EXPECT_TRUE(screen->videoPlayer()->playing());
    EXPECT_TRUE(audioDeviceEnabled());
    // The own picture leaves the sample video's controls free to tap.
    const auto controls = robot.find("playerControls");
    const auto preview = robot.find("previewView");
    ASSERT_TRUE(controls && preview);
    // The two views may have different parents, so both rectangles are converted to window
    // coordinates before they are compared.
    robot.onMain([&] {
        EXPECT_FALSE(controls->convertToWindow(controls->bounds()).intersects(preview->convertToWindow(preview->bounds())));
    });
    stack.snapshot("rooms-sample-alone.png");

    VideoPeer& b = roomPeer("b");
    robot.advance(200);
    EXPECT_EQ(screen->interfaceState(), 2);
    // The first participant ends the sample video: the player itself is gone, not just paused.
    EXPECT_FALSE(screen->videoPlayer());
    EXPECT_EQ(identity(screen->remoteParticipant1()), b.userId());
    EXPECT_EQ(shownIn(screen->video01()), b.userId());
    // B sees the developer, and hears them until the microphone is muted.
    const auto developerAtB = b.events().streamNamed(developer.userId());
    ASSERT_TRUE(developerAtB);
    // The title names what a tap will do, not the present state: "Disattiva audio" while the
    // microphone is on, "Attiva audio" once it is muted. The stream B holds is the same
    // throughout; only its audio comes and goes.
    EXPECT_EQ(micTitle(screen), "Disattiva audio");
    ASSERT_TRUE(robot.tap("micButton"));
    EXPECT_EQ(micTitle(screen), "Attiva audio");
    EXPECT_FALSE(developerAtB->hasAudio());
    ASSERT_TRUE(robot.tap("micButton"));
    EXPECT_EQ(micTitle(screen), "Disattiva audio");
    EXPECT_TRUE(developerAtB->hasAudio());

    VideoPeer& c = roomPeer("c");
    robot.advance(200);
    // The second arrival takes the second slot and leaves B's alone.
    EXPECT_EQ(identity(screen->remoteParticipant2()), c.userId());
    EXPECT_EQ(shownIn(screen->video02()), c.userId());
    stack.snapshot("rooms-sample-two.png");

    // C leaves, but the first occupied slot is the one cleared: B's.
    c.releaseSession();
    EXPECT_FALSE(screen->remoteParticipant1());
    EXPECT_EQ(identity(screen->remoteParticipant2()), c.userId());
    EXPECT_EQ(shownIn(screen->video01()), "nothing");

    ASSERT_TRUE(robot.tap("disconnectButton"));
    EXPECT_EQ(screen->interfaceState(), 0);
    EXPECT_FALSE(screen->room());
    EXPECT_FALSE(audioDeviceEnabled());
    EXPECT_FALSE(alertShown());
}

TEST_F(RoomsSampleTest, AGivenTokenIsUsedUnloggedAndARefusedFetchReturnsToIdle) {
    const std::string token =
        world().shared<platform::video::VideoSessionService>().issueToken(platform::video::kRoomsGrant, developer.userId());
    // Set before the screen opens and connects; with a token given, the address from the
    // constructor is not asked.
    world().setSetting("video.rooms_token", token);
    auto screen = open();
    connect();
    robot.advance(200);
    ASSERT_TRUE(screen->room());
    EXPECT_EQ(logLinesWith(log, "Fetching an access token"), 0u);
    // Searches the log for the token's own text, so a line that quoted it anywhere would fail
    // this.
    EXPECT_EQ(logLinesWith(log, token), 0u);
    ASSERT_TRUE(robot.tap("disconnectButton"));
    robot.tapBack();

    // No token, and a token server that is neither the World's service nor https.
    world().setSetting("video.rooms_token", "");
    world().setSetting("video.rooms_token_url", "http://example.org/token.php");
    auto refused = open();
    connect();
    // No time is advanced after the tap: the refusal is already logged and the screen is back in
    // state 0.
    EXPECT_EQ(logLinesWith(log, "Error retrieving the access token"), 1u);
    EXPECT_EQ(refused->interfaceState(), 0);
    EXPECT_FALSE(refused->room());
    EXPECT_FALSE(alertShown());
}

TEST_F(RoomsSampleTest, TheTokenFetchRefusesOtherAddressesAndStrangers) {
    // Returns the answer and the error as the callback got them. The callback may run after
    // runAsMain has returned, so the World is drained before the locals it writes to are read. If
    // it never ran, both would be empty, which is why the refusals below also expect an error.
    const auto fetch = [&](const std::string& address, platform::Device& device) {
        std::optional<std::string> token;
        std::optional<platform::Error> error;
        device.runAsMain([&] {
            TokenUtils::retrieveAccessTokenFromURL(address, [&](const auto& answer, const auto& failure) {
                token = answer;
                error = failure;
            });
        });
        world_.drain();
        return std::pair{token, error};
    };
    const std::string service = world().setting("video.rooms_token_url");
    const auto [token, error] = fetch(service, developer.device());
    ASSERT_TRUE(token);
    // The fetch names no user, so the token's owner comes from the Device that asked: the service
    // reads the developer's id back out of it.
    EXPECT_EQ(world().shared<platform::video::VideoSessionService>().tokenUser(*token, platform::video::kRoomsGrant),
              developer.userId());
    // Asked as a service call: the Device's loader of the addresses found in data stays closed to the service.
    std::optional<platform::net::UrlResult> aimed;
    developer.device().runAsMain([&] {
        developer.device().shared<platform::net::UrlLoader>().fetch({.url = service}, [&](platform::net::UrlResult result) { aimed = std::move(result); });
    });
    world_.drain();
    // Checks first that an answer came at all, then that it is an error, before the code is read.
    ASSERT_TRUE(aimed && aimed->error);
    EXPECT_EQ(aimed->error->code, static_cast<int64_t>(platform::net::NetError::NotAllowed));
    // One address for each kind of refusal: a wrong scheme even on the local host, a local file,
    // plain http to another host, and text that is no address.
    for (const std::string& address : {std::string("ftp://127.0.0.1/token.php"), std::string("file:///etc/passwd"),
                                       std::string("http://example.org/token.php"), std::string("not an address")}) {
        SCOPED_TRACE(address);
        const auto [refusedToken, refusal] = fetch(address, developer.device());
        EXPECT_FALSE(refusedToken);
        EXPECT_TRUE(refusal);
    }
    // A Device signed in as nobody gets no token.
    auto& stranger = world_.device("stranger");
    // The same address that answered the developer, so only the Device asking makes the
    // difference.
    const auto [none, unauthorised] = fetch(service, stranger);
    EXPECT_FALSE(none);
    EXPECT_TRUE(unauthorised);
}

TEST_F(RoomsSampleTest, AReleasedScreenLeavesTheRoomAndDisablesTheAudioDevice) {
    // B is in the room before the developer, so its events show the developer both arriving and
    // going.
    VideoPeer& b = roomPeer("b");
    auto screen = open();
    connect();
    robot.advance(200);
    EXPECT_TRUE(b.events().streamNamed(developer.userId()));
    EXPECT_TRUE(audioDeviceEnabled());
    // The stack and the test each hold the screen. Popping without animation drops the one
    // reference and reset() the other; only then is it destroyed, with no tap on disconnect, and
    // the drain lets B hear of it.
    robot.onMain([&] { stack.navigation->pop(false); });
    screen.reset();
    robot.drain();
    EXPECT_FALSE(b.events().streamNamed(developer.userId()));
    EXPECT_FALSE(audioDeviceEnabled());
}

}  // namespace
}  // namespace tandivo::test
