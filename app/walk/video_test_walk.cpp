/*
 * Prepares a developer's phone and three screenless participants, points the video test settings
 * at a session, a token and addresses served inside the World, and then shows two test screens in
 * three steps. The start has to run before the steps are asked for, since they take the
 * developer's device at once. The participants carry state from step to step: all three join the
 * session, all leave it, and then the first two enter the room the developer is already in.
 */
#include "app/walk/video_test_walk.h"

#include "app/walk/video_walk_peer.h"
#include "live_video/MyFilesViewController.h"
#include "live_video/MyTestViewController.h"
#include "platform/foundation/bytes.h"
#include "platform/net/url_handler_registry.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_session_service.h"

namespace tandivo::app {

using platform::ui::ViewController;

namespace {

// Used both to register the handler and to build the sample's address, so a request for the sample
// always falls under the registered prefix.
constexpr const char* kSamplePrefix = "https://samples.tandivo.example/";
// The developer enters this name in the screen's text field, while the participants turn it into a
// session id themselves; sharing the constant is what brings them into the same room.
constexpr const char* kRoom = "walk-room";
// Long enough for a few frames and a token fetched over loopback.
constexpr int64_t kSettleMs = 500;

}  // namespace

VideoTestWalk::VideoTestWalk(platform::World& world) : world_(world) {}

// The participants go first, each leaving its session and draining the World as it is destroyed.
// Without a start there is no developer's phone, and nothing more to release.
VideoTestWalk::~VideoTestWalk() {
    peers_.clear();
    if (!developer_) return;
    // The screens belong to the phone: they go on its main queue, before it does.
    developer_->device().runAsMain([&] { stack_.reset(); });
    world_.drain();
}

// Only a missing address of the session service is answered as a problem here; a failed sign-up of
// a phone is written to the log by the peer itself.
std::string VideoTestWalk::start() {
    // The empty names leave the developer, like the participants below, without a stored public
    // profile.
    developer_ = std::make_unique<VideoWalkPeer>(world_, "developer", "", "", platform::media::Rgba{0x60, 0x60, 0xD0, 0xFF});
    for (const auto& [name, colour] : {std::pair{"vb", 0xE0C020u}, {"vc", 0xC04020u}, {"vd", 0x30A050u}}) {
        // The colour is packed as red, green, blue and cut to bytes: 0xE0C020 shifted by 16 gives
        // 0xE0, shifted by 8 and cut gives 0xC0, and cut alone gives 0x20. The order of the list
        // matters, as the room step uses the first two peers.
        peers_.push_back(std::make_unique<VideoWalkPeer>(
            world_, name, "", "", platform::media::Rgba{static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                                        static_cast<uint8_t>(colour), 0xFF}));
    }
    auto& hub = world_.shared<platform::video::VideoHub>();
    session_ = hub.createSessionId();
    world_.setSetting("video.test_project_key", hub.projectKey());
    world_.setSetting("video.test_session_id", session_);
    // The token is issued for this session and the developer's user id, so both the session and
    // the signed-up developer have to exist before this line.
    world_.setSetting("video.test_token", hub.issueToken(session_, developer_->userId()));
    const auto addresses = world_.shared<platform::video::VideoSessionService>().addresses();
    if (!addresses.ok()) return "the video session service: " + addresses.error->text();
    world_.setSetting("video.rooms_token_url", addresses.value->roomsToken);
    // A few bytes stand for the sample video: the player stand-in shows its address.
    sample_ = world_.shared<platform::net::UrlHandlerRegistry>().registerHandler(
        kSamplePrefix, [](const platform::net::UrlRequest&, const platform::net::UrlReply& reply) {
            reply({200, {{"Content-Type", "video/mp4"}}, platform::bytesOf("sample video")});
        });
    world_.setSetting("video.rooms_sample_url", std::string(kSamplePrefix) + "sample.mp4");
    // A plain titled screen lies at the bottom of the stack, so the test screens can be pushed
    // over it and popped again.
    developer_->device().runAsMain([&] {
        auto root = ViewController::create<ViewController>();
        root->setTitle("Sviluppo");
        stack_ = ViewController::create<platform::ui::NavigationController>(root);
        platform::ui::Application::current().mainWindow()->setRootViewController(stack_);
    });
    world_.drain();
    return "";
}

// The steps refer to this object and to the developer's device, so the walk has to outlive them.
std::vector<ScreensWalkStep> VideoTestWalk::steps() {
    platform::Device* developer = &developer_->device();
    const auto top = [this] { return stack_->topViewController(); };
    return {
        {"video-test-session", "The developer's session test screen with the settings filled: two participants in "
                               "the two views, a third not shown, the own picture in its square.",
         [this, top] {
             // The screen is pushed before anyone joins, so the participants arrive while it is
             // showing.
             stack_->push(ViewController::create<MyFilesViewController>(), false);
             std::string problem;
             // Each join answers an empty string when nothing went wrong at once, so the joined
             // text stays empty only if all three succeeded. No token is passed, so each peer has
             // one issued for itself.
             for (auto& peer : peers_) problem += peer->join(session_, "");
             world_.advance(kSettleMs);
             auto screen = std::dynamic_pointer_cast<MyFilesViewController>(top());
             return problem +
                    walkCheck(screen && screen->subscriber_02()->subviews().size() == 1, "the second view is empty");
         },
         true, false, developer},
        {"video-test-rooms-alone", "The rooms sample connected alone to its room with a fetched token: the sample "
                                   "video behind, the disconnect button, the own preview.",
         [this, top] {
             // Everyone leaves the test session before the room is opened, so that the developer
             // is alone there and the peers are free to join again later.
             for (auto& peer : peers_) peer->leave();
             stack_->pop(false);
             stack_->push(ViewController::create<MyTestViewController>(), false);
             world_.advance(kSettleMs);
             auto screen = std::dynamic_pointer_cast<MyTestViewController>(top());
             if (!screen) return std::string("no rooms sample");
             // The room's name is put in the field before the connect button is pressed.
             if (auto field = std::dynamic_pointer_cast<platform::ui::TextField>(screen->view()->viewWithIdentifier("roomTextField"))) {
                 field->setText(kRoom);
             }
             screen->connectButtonPressed();
             world_.advance(kSettleMs);
             return walkCheck(screen->interfaceState() == 1, "not connected alone");
         },
         true, false, developer},
        {"video-test-rooms-two", "Two participants join the room: their pictures in the two slots, the microphone "
                                 "button (\"Disattiva audio\").",
         [this, top] {
             auto& service = world_.shared<platform::video::VideoSessionService>();
             std::string problem;
             for (size_t i = 0; i < 2; ++i) {
                 auto& peer = *peers_[i];
                 // The rooms use a token from the session service with the rooms grant, in place
                 // of the default that join() would take from the hub. The third peer stays out,
                 // as only two slots are filled.
                 problem += peer.join(platform::video::VideoHub::roomSessionId(kRoom), "",
                                      service.issueToken(platform::video::kRoomsGrant, peer.userId()));
             }
             world_.advance(kSettleMs);
             auto screen = std::dynamic_pointer_cast<MyTestViewController>(top());
             // Both the screen's state and the second participant are checked; with one arrival
             // missing the step fails even if the other picture is there.
             return problem + walkCheck(screen && screen->interfaceState() == 2 && screen->remoteParticipant2(),
                                        "not two participants in the slots");
         },
         true, false, developer},
    };
}

}  // namespace tandivo::app
