#pragma once
// A developer's sample of the video-rooms layer: a room name field and connect button; connected, the
// member's camera preview in a corner, the first two other participants in the two video views, a sample
// video playing while nobody else is in the room, and a microphone button. The rooms token comes from the
// "video.rooms_token" setting, or, while that holds nothing, from the token server of
// "video.rooms_token_url"; the sample video's address from "video.rooms_sample_url". Everything the rooms
// layer says is logged; nothing alerts. Nothing in the application opens it. Releasing it leaves the room
// and disables the audio device. Main queue only.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/view_controller.h"
#include "platform/video/video_room_delegate.h"

namespace platform {
class Device;
}  // namespace platform
namespace platform::ui {
class Button;
class Label;
class PlayerViewController;
class TextField;
class VideoView;
class View;
}  // namespace platform::ui
namespace platform::video {
class VideoAudioDevice;
class VideoCameraCapturer;
class VideoLocalAudioTrack;
class VideoLocalVideoTrack;
class VideoRoom;
}  // namespace platform::video

namespace tandivo {

class MyTestViewController : public platform::ui::ViewController, public platform::video::VideoRoomDelegate {
public:
    // Stands for "no token yet": connecting then fetches one first.
    static constexpr const char* kTokenPlaceholder = "TOKEN";

    ~MyTestViewController() override;

    void connectButtonPressed();
    void disconnectButtonPressed();
    void micButtonPressed();
    void doConnect();
    void fetchTokenAndConnect();
    void prepareMedia();
    void startPreview();
    void flipCamera();
    void startVideoPlayer();
    void stopVideoPlayer();
    void startAudioDevice();
    void stopAudioDevice();
    void setupRemoteView1();
    void setupRemoteView2();
    // Empties the first occupied slot.
    void cleanupRemoteParticipant();
    // 0 idle, 1 connecting or alone with the sample video, 2 with a participant.
    void showInterfaceState(int state);
    void dismissKeyboard();
    void logMessage(const std::string& message);

    int interfaceState() const { return interfaceState_; }
    const std::shared_ptr<platform::video::VideoRoom>& room() const { return room_; }
    const std::shared_ptr<platform::video::VideoRemoteParticipant>& remoteParticipant1() const { return remoteParticipant1_; }
    const std::shared_ptr<platform::video::VideoRemoteParticipant>& remoteParticipant2() const { return remoteParticipant2_; }
    const std::shared_ptr<platform::video::VideoLocalAudioTrack>& localAudioTrack() const { return localAudioTrack_; }
    const std::shared_ptr<platform::video::VideoLocalVideoTrack>& localVideoTrack() const { return localVideoTrack_; }
    const std::shared_ptr<platform::ui::PlayerViewController>& videoPlayer() const { return videoPlayer_; }
    std::shared_ptr<platform::ui::View> video01() const { return video01_; }
    std::shared_ptr<platform::ui::View> video02() const { return video02_; }
    std::shared_ptr<platform::ui::VideoView> previewView() const { return previewView_; }
    std::shared_ptr<platform::ui::Button> micButton() const { return micButton_; }

    void roomDidConnect(platform::video::VideoRoom& room) override;
    void roomDidFailToConnect(platform::video::VideoRoom& room, const platform::Error& error) override;
    void roomDidDisconnect(platform::video::VideoRoom& room, const std::optional<platform::Error>& error) override;
    void participantDidConnect(platform::video::VideoRoom& room,
                               const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant) override;
    void participantDidDisconnect(platform::video::VideoRoom& room,
                                  const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    std::weak_ptr<MyTestViewController> weakSelf();
    // The Device's audio device; null before the view loads and once the Device is going.
    platform::video::VideoAudioDevice* audioDevice() const;
    void buildInterface();
    // The participant's video in slot, sized to it.
    std::shared_ptr<platform::ui::VideoView> showIn(const std::shared_ptr<platform::video::VideoRemoteParticipant>& participant,
                                                    platform::ui::View& slot);

    std::string accessToken_;
    std::string tokenUrl_;
    int interfaceState_ = 0;
    std::shared_ptr<platform::video::VideoRoom> room_;
    // The Device whose audio device the screen turns on and off. A Device going away destroys its objects before
    // its screens (the newest first), so the screen asks for the audio device each time instead of keeping it.
    std::weak_ptr<platform::Device> device_;
    std::shared_ptr<platform::video::VideoCameraCapturer> camera_;
    std::shared_ptr<platform::video::VideoLocalVideoTrack> localVideoTrack_;
    std::shared_ptr<platform::video::VideoLocalAudioTrack> localAudioTrack_;
    std::shared_ptr<platform::video::VideoRemoteParticipant> remoteParticipant1_;
    std::shared_ptr<platform::video::VideoRemoteParticipant> remoteParticipant2_;
    std::shared_ptr<platform::ui::VideoView> remoteView1_;
    std::shared_ptr<platform::ui::VideoView> remoteView2_;
    std::shared_ptr<platform::ui::PlayerViewController> videoPlayer_;

    std::shared_ptr<platform::ui::View> videoPlayerView_;
    std::shared_ptr<platform::ui::VideoView> previewView_;
    std::shared_ptr<platform::ui::Button> connectButton_;
    std::shared_ptr<platform::ui::Button> disconnectButton_;
    std::shared_ptr<platform::ui::TextField> roomTextField_;
    std::shared_ptr<platform::ui::Button> micButton_;
    std::shared_ptr<platform::ui::Label> roomLabel_;
    std::shared_ptr<platform::ui::View> video01_;
    std::shared_ptr<platform::ui::View> video02_;
};

}  // namespace tandivo
