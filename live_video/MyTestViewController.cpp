/*
 * Runs one video room at a time on a single screen, from token to connection to the pictures of
 * the others. Loading the view builds the controls and then the local tracks; a press on connect
 * fetches a token if needed, turns the audio device on and opens the room with those tracks. From
 * there the room's delegate calls drive the screen: they fill and empty the two slots, start and
 * stop the sample video and choose the interface state. The room is held by the screen but knows
 * it only weakly, and each delayed callback checks that the screen still exists.
 */
#include "live_video/MyTestViewController.h"

#include <initializer_list>

#include "live_video/PlatformUtils.h"
#include "live_video/TokenUtils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/foundation/string_tables.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/player_view_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/text_field.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_audio_device.h"
#include "platform/video/video_camera_capturer.h"
#include "platform/video/video_local_audio_track.h"
#include "platform/video/video_local_video_track.h"
#include "platform/video/video_remote_participant.h"
#include "platform/video/video_room.h"
#include "shell/MainQueueHop.h"

namespace tandivo {
namespace {

using platform::localizedString;
using platform::video::VideoCameraPosition;

constexpr double kMargin = 12;
constexpr double kRowHeight = 36;
constexpr double kPreviewWidth = 96;
constexpr double kPreviewHeight = 128;
constexpr double kSlotHeight = 180;

std::shared_ptr<platform::ui::Button> button(const char* identifier, const char* key) {
    auto made = std::make_shared<platform::ui::Button>(localizedString(key));
    made->setIdentifier(identifier);
    return made;
}

std::shared_ptr<platform::ui::View> slot(const char* identifier) {
    auto made = std::make_shared<platform::ui::View>();
    made->setIdentifier(identifier);
    made->setBackgroundColor(platform::ui::Color::rgb(0x202020));
    return made;
}

}  // namespace

// audioDevice() gives null if the view never loaded or the Device has gone, so releasing the
// screen then touches nothing. weakSelf() must not be called from here, since shared_from_this()
// no longer works during destruction.
MyTestViewController::~MyTestViewController() {
    // Released: the room goes with it (leaving), and nothing keeps the audio device on.
    if (auto* audio = audioDevice()) audio->setEnabled(false);
}

// Works only while a shared_ptr owns the screen, so it cannot be used in a constructor. Callbacks
// capture this weak form because the screen owns the buttons and tracks; a strong capture there
// would form a cycle and the destructor would never run.
std::weak_ptr<MyTestViewController> MyTestViewController::weakSelf() {
    return std::static_pointer_cast<MyTestViewController>(shared_from_this());
}

// The Device is locked only for the length of this call, so the raw pointer is for use at once and
// not for storing.
platform::video::VideoAudioDevice* MyTestViewController::audioDevice() const {
    const auto device = device_.lock();
    return device ? device->findShared<platform::video::VideoAudioDevice>() : nullptr;
}

// The message goes in as an argument, not as the format, so a percent sign within it is printed as
// it stands.
void MyTestViewController::logMessage(const std::string& message) { platform::systemLog(platform::format("%@", {message})); }

void MyTestViewController::viewDidLoad() {
    logMessage(platform::format("VideoRooms v%@", {platform::video::VideoRoom::version()}));
    const auto& world = platform::Device::current().world();
    // Nothing set stands for the placeholder: connecting fetches a token first.
    accessToken_ = world.setting("video.rooms_token");
    if (accessToken_.empty()) accessToken_ = kTokenPlaceholder;
    tokenUrl_ = world.setting("video.rooms_token_url");
    // The order matters: showInterfaceState() and prepareMedia() both use views that
    // buildInterface() creates.
    buildInterface();
    showInterfaceState(0);
    device_ = platform::Device::current().weak_from_this();
    // The result is dropped on purpose: asking here makes the shared audio device exist, so that
    // the later lookups through audioDevice() can find it.
    platform::Device::current().shared<platform::video::VideoAudioDevice>();
    prepareMedia();
}

void MyTestViewController::buildInterface() {
    auto root = view();
    root->setBackgroundColor(platform::ui::Color::black());
    videoPlayerView_ = slot("videoPlayerView");
    video01_ = slot("video01");
    video02_ = slot("video02");
    previewView_ = std::make_shared<platform::ui::VideoView>();
    previewView_->setIdentifier("previewView");
    roomTextField_ = std::make_shared<platform::ui::TextField>();
    roomTextField_->setIdentifier("roomTextField");
    roomTextField_->setPlaceholder(localizedString("strlocRooms_RoomPlaceholder"));
    roomTextField_->setBackgroundColor(platform::ui::Color::white());
    roomLabel_ = std::make_shared<platform::ui::Label>(localizedString("strlocRooms_RoomLabel"));
    roomLabel_->setIdentifier("roomLabel");
    roomLabel_->setTextColor(platform::ui::Color::white());
    connectButton_ = button("connectButton", "strlocRooms_Connect");
    disconnectButton_ = button("disconnectButton", "strlocRooms_Disconnect");
    micButton_ = button("micButton", "strlocRooms_Mute");
    // Ties a button's touch to a member function. Both the weak pointer and the member pointer are
    // copied into the action, as wire itself is gone once this method returns.
    const auto wire = [weak = weakSelf()](const std::shared_ptr<platform::ui::Button>& target, void (MyTestViewController::*action)()) {
        target->addAction(platform::ui::ControlEvent::TouchUpInside, [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        });
    };
    wire(connectButton_, &MyTestViewController::connectButtonPressed);
    wire(disconnectButton_, &MyTestViewController::disconnectButtonPressed);
    wire(micButton_, &MyTestViewController::micButtonPressed);
    root->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak = weakSelf()] {
        if (auto self = weak.lock()) self->dismissKeyboard();
    }));
    // The order is back to front: videoPlayerView_ fills the whole screen, so it is added first
    // and the slots, preview and controls lie over it.
    for (const auto& shown : std::initializer_list<std::shared_ptr<platform::ui::View>>{
             videoPlayerView_, video01_, video02_, previewView_, roomLabel_, roomTextField_, connectButton_,
             disconnectButton_, micButton_}) {
        root->addSubview(shown);
    }
}

void MyTestViewController::viewWillLayoutSubviews() {
    const platform::ui::Rect bounds = view()->bounds();
    const double width = bounds.width();
    videoPlayerView_->setFrame(bounds);
    // Pictures added to a slot or to the player's view do not follow its size by themselves, so
    // each layout pass resizes them too.
    for (const auto& shown : videoPlayerView_->subviews()) shown->setFrame(videoPlayerView_->bounds());
    const double half = width / 2;
    video01_->setFrame({0, 20, half, kSlotHeight});
    video02_->setFrame({half, 20, half, kSlotHeight});
    for (const auto& slotView : {video01_, video02_}) {
        for (const auto& shown : slotView->subviews()) shown->setFrame(slotView->bounds());
    }
    // The own picture under the second slot, at the right: clear of the sample video's controls below its
    // picture and of the rows at the bottom.
    previewView_->setFrame({width - kPreviewWidth - kMargin, 20 + kSlotHeight + kMargin, kPreviewWidth, kPreviewHeight});
    // Three rows are stacked up from the bottom margin. With a height of 480, y is 480 - 72 - 12 =
    // 396: the label sits at 360, the text field at 396 and the buttons at 432, ending at 468.
    double y = bounds.height() - 2 * kRowHeight - kMargin;
    roomLabel_->setFrame({kMargin, y - kRowHeight, width - 2 * kMargin, kRowHeight});
    roomTextField_->setFrame({kMargin, y, width - 2 * kMargin, kRowHeight});
    y += kRowHeight;
    connectButton_->setFrame({kMargin, y, width - 2 * kMargin, kRowHeight});
    // Connect shares this row with disconnect and the microphone button; showInterfaceState()
    // never shows connect together with either of them. With a width of 320, disconnect spans 12
    // to 148 and the microphone button 172 to 308.
    disconnectButton_->setFrame({kMargin, y, half - 2 * kMargin, kRowHeight});
    micButton_->setFrame({half + kMargin, y, half - 2 * kMargin, kRowHeight});
}

// Expects the controls to exist. Disconnect shows in states 1 and 2, while the microphone button
// needs state 2, so someone waiting alone can leave but sees no mute control.
void MyTestViewController::showInterfaceState(int state) {
    interfaceState_ = state;
    const bool idle = state == 0;
    roomTextField_->setHidden(!idle);
    connectButton_->setHidden(!idle);
    roomLabel_->setHidden(!idle);
    disconnectButton_->setHidden(idle);
    micButton_->setHidden(state != 2);
}

void MyTestViewController::dismissKeyboard() { roomTextField_->resignFirstResponder(); }

void MyTestViewController::prepareMedia() {
    logMessage("The audio device is handed to the rooms layer.");
    localAudioTrack_ = std::make_shared<platform::video::VideoLocalAudioTrack>();
    startPreview();
}

void MyTestViewController::startPreview() {
    if (PlatformUtils::isSimulator()) return;
    camera_ = platform::video::VideoCameraCapturer::create(VideoCameraPosition::Front);
    // Without a usable camera both camera_ and localVideoTrack_ stay null. The screen still works:
    // the room is then opened with a null video track, and flipCamera() is never wired to the
    // preview.
    if (!camera_->available()) {
        camera_.reset();
        return logMessage("Failed to add video track");
    }
    localVideoTrack_ = std::make_shared<platform::video::VideoLocalVideoTrack>(camera_);
    localVideoTrack_->addRenderer(previewView_);
    logMessage("Video track created");
    previewView_->addGestureRecognizer(std::make_shared<platform::ui::TapGestureRecognizer>([weak = weakSelf()] {
        if (auto self = weak.lock()) self->flipCamera();
    }));
}

void MyTestViewController::flipCamera() {
    // The track is created only once camera_ is known to be usable, so this check also covers the
    // use of camera_ below.
    if (!localVideoTrack_) return;
    localVideoTrack_->setCameraPosition(camera_->position() == VideoCameraPosition::Front ? VideoCameraPosition::Back
                                                                                        : VideoCameraPosition::Front);
}

void MyTestViewController::connectButtonPressed() {
    // Hiding the connect button before anything else keeps a second press from starting another
    // fetch or room while this one is under way.
    showInterfaceState(1);
    dismissKeyboard();
    if (accessToken_ == kTokenPlaceholder) return fetchTokenAndConnect();
    doConnect();
}

void MyTestViewController::fetchTokenAndConnect() {
    logMessage("Fetching an access token");
    TokenUtils::retrieveAccessTokenFromURL(
        tokenUrl_, [weak = weakSelf(), hop = MainQueueHop()](const std::optional<std::string>& token, const std::optional<platform::Error>& error) {
            // The completion runs on a background queue, while the views and accessToken_ belong
            // to the main queue. token and error are copied because the references end with the
            // callback.
            hop([weak, token, error] {
                auto self = weak.lock();
                if (!self) return;
                if (error || !token) {
                    self->logMessage(platform::format("Error retrieving the access token (%@)", {error ? error->description : ""}));
                    // Back to idle, so the connect button returns. accessToken_ still holds the
                    // placeholder, and the next press therefore fetches again.
                    return self->showInterfaceState(0);
                }
                // Kept for as long as the screen lives, so later connections from this screen skip
                // the fetch.
                self->accessToken_ = *token;
                self->doConnect();
            });
        });
}

void MyTestViewController::doConnect() {
    if (accessToken_ == kTokenPlaceholder) {
        logMessage("Please provide a valid token to connect to a room");
        return;
    }
    startAudioDevice();
    const std::string name = roomTextField_->text();
    // The screen is passed as a weak delegate because room_ already holds the room; two strong
    // ends would keep both alive. The outcome arrives later through roomDidConnect() or
    // roomDidFailToConnect().
    room_ = platform::video::VideoRoom::connect({accessToken_, name, localAudioTrack_, localVideoTrack_}, weakSelf());
    logMessage(platform::format("Attempting to connect to room %@", {name}));
}

void MyTestViewController::disconnectButtonPressed() {
    // Only asks the room to end. The slots, room_ and the interface state are cleared in
    // roomDidDisconnect(), so room_ must stay set until then. While a token is still being fetched
    // on the first connection there is no room, and the press does nothing.
    if (room_) room_->disconnect();
}

void MyTestViewController::micButtonPressed() {
    if (!localAudioTrack_) return;
    localAudioTrack_->setEnabled(!localAudioTrack_->enabled());
    // The title names what the next press will do, so an enabled track reads as mute. Track and
    // title both outlast a room, which keeps them in step when the member connects again.
    micButton_->setTitle(localizedString(localAudioTrack_->enabled() ? "strlocRooms_Mute" : "strlocRooms_Unmute"));
}

void MyTestViewController::startAudioDevice() {
    if (auto* audio = audioDevice()) audio->setEnabled(true);
}

void MyTestViewController::stopAudioDevice() {
    if (auto* audio = audioDevice()) audio->setEnabled(false);
}

void MyTestViewController::startVideoPlayer() {
    // videoPlayer_ being set is what marks the sample video as running, so repeated calls do not
    // stack players. With no address configured it stays null and only a log line appears.
    if (videoPlayer_) return;
    const std::string address = platform::Device::current().world().setting("video.rooms_sample_url");
    if (address.empty()) return logMessage("No sample video set (video.rooms_sample_url)");
    videoPlayer_ = ViewController::create<platform::ui::PlayerViewController>(address);
    videoPlayerView_->addSubview(videoPlayer_->view());
    videoPlayer_->view()->setFrame(videoPlayerView_->bounds());
    videoPlayer_->play();
    logMessage(platform::format("Player changed: %@ status: %@", {"sample video", "ReadyToPlay"}));
}

void MyTestViewController::stopVideoPlayer() {
    // Lets participantDidConnect() call this for every arrival, whether or not the sample video is
    // running.
    if (!videoPlayer_) return;
    videoPlayer_->pause();
    logMessage(platform::format("Player changed: %@ status: %@", {"sample video", "Stopped"}));
    videoPlayer_->view()->removeFromSuperview();
    videoPlayer_.reset();
}

std::shared_ptr<platform::ui::VideoView> MyTestViewController::showIn(
    const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant, platform::ui::View& slotView) {
    auto shown = participant ? participant->videoView() : nullptr;
    // A participant without a video view leaves the slot as it was and gives null. Otherwise the
    // caller stores the returned view, which cleanupRemoteParticipant() needs to take it off the
    // slot again.
    if (!shown) return nullptr;
    shown->setFrame(slotView.bounds());
    slotView.addSubview(shown);
    return shown;
}

void MyTestViewController::setupRemoteView1() { remoteView1_ = showIn(remoteParticipant1_, *video01_); }

void MyTestViewController::setupRemoteView2() { remoteView2_ = showIn(remoteParticipant2_, *video02_); }

void MyTestViewController::cleanupRemoteParticipant() {
    auto& participant = remoteParticipant1_ ? remoteParticipant1_ : remoteParticipant2_;
    // Both references are bound before anything is reset, because the choice depends on
    // remoteParticipant1_, which may be cleared below. With both slots empty they refer to the
    // second one, whose null participant ends the call.
    auto& shown = remoteParticipant1_ ? remoteView1_ : remoteView2_;
    if (!participant) return;
    if (shown) shown->removeFromSuperview();
    shown.reset();
    participant.reset();
}

void MyTestViewController::roomDidConnect(platform::video::VideoRoom& room) {
    logMessage(platform::format("Connected to room %@ as %@", {room.name(), room.localIdentity()}));
    const auto& others = room.remoteParticipants();
    // Alone in the room, the member gets the sample video and state 1, the same state as while
    // connecting.
    if (others.empty()) {
        startVideoPlayer();
        return showInterfaceState(1);
    }
    if (others.size() == 1) {
        remoteParticipant1_ = others.front();
        setupRemoteView1();
    } else {
        remoteParticipant2_ = others[1];
        setupRemoteView2();
    }
    showInterfaceState(2);
}

void MyTestViewController::roomDidFailToConnect(platform::video::VideoRoom&, const platform::Error& error) {
    logMessage(platform::format("Failed to connect to room with error = '%@'", {error.description}));
    // Dropping the failed room and going back to state 0 lets the member press connect again,
    // which creates a new room.
    room_.reset();
    showInterfaceState(0);
}

void MyTestViewController::roomDidDisconnect(platform::video::VideoRoom& room, const std::optional<platform::Error>& error) {
    logMessage(platform::format("Disconnected from room %@, error = %@", {room.name(), error ? error->description : "none"}));
    if (videoPlayer_) stopVideoPlayer();
    else stopAudioDevice();
    cleanupRemoteParticipant();
    // room may refer to the very object that room_ holds, so its name is read above and it must
    // not be used after this reset.
    room_.reset();
    showInterfaceState(0);
}

void MyTestViewController::participantDidConnect(platform::video::VideoRoom& room,
                                                 const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant) {
    logMessage(platform::format("Participant %@ connected to room %@", {participant->identity(), room.name()}));
    // The first free slot is taken. With both occupied the newcomer is logged but gets no picture,
    // and the interface state is 2 all the same.
    if (!remoteParticipant1_) {
        remoteParticipant1_ = participant;
        setupRemoteView1();
    } else if (!remoteParticipant2_) {
        remoteParticipant2_ = participant;
        setupRemoteView2();
    }
    stopVideoPlayer();
    showInterfaceState(2);
}

void MyTestViewController::participantDidDisconnect(platform::video::VideoRoom& room,
                                                    const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant) {
    logMessage(platform::format("Room %@, participant %@ disconnected", {room.name(), participant->identity()}));
    if (participant == remoteParticipant1_ || participant == remoteParticipant2_) cleanupRemoteParticipant();
    // The room's own list decides here, not the slots: as long as anyone else remains, even
    // someone without a slot, the sample video stays off. This relies on the room having removed
    // the leaving participant before the call.
    if (room.remoteParticipants().empty()) {
        startVideoPlayer();
        showInterfaceState(1);
    }
}

}  // namespace tandivo
