#pragma once
// The rooms layer over the live video hub: a room is a session of the hub known by its name, joined with a
// rooms token the video session service hands the signed-in member. Connected, it publishes the local
// tracks under the member's id and takes in every other participant's video as it comes; the tracks'
// changes (muted, video off, the other camera) reach the others. Leaving, failing or releasing the room
// ends what it published. Made by a screen on its Device's main queue; main queue only, where the
// delegate's callbacks also arrive.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/video/video_publisher_delegate.h"
#include "platform/video/video_room_delegate.h"
#include "platform/video/video_session_delegate.h"
#include "platform/video/video_subscriber_delegate.h"

namespace platform::video {

class VideoLocalAudioTrack;
class VideoLocalVideoTrack;
class VideoPublisher;
class VideoSession;

class VideoRoom : public std::enable_shared_from_this<VideoRoom>,
                  public VideoSessionDelegate,
                  public VideoSubscriberDelegate,
                  public VideoPublisherDelegate {
public:
    struct ConnectOptions {
        std::string token;
        std::string roomName;
        std::shared_ptr<VideoLocalAudioTrack> audioTrack;  // may be null
        std::shared_ptr<VideoLocalVideoTrack> videoTrack;  // may be null
    };

    // The layer's version text.
    static std::string version();
    // Starts joining; the delegate hears connected or failed to connect (also for an empty token or name).
    static std::shared_ptr<VideoRoom> connect(ConnectOptions options, std::weak_ptr<VideoRoomDelegate> delegate);
    ~VideoRoom() override;
    VideoRoom(const VideoRoom&) = delete;
    VideoRoom& operator=(const VideoRoom&) = delete;

    const std::string& name() const { return options_.roomName; }
    // The member this Device is signed in as: who the others see.
    const std::string& localIdentity() const { return identity_; }
    bool connected() const { return connected_; }
    // The others, in order of arrival.
    const std::vector<std::shared_ptr<VideoRemoteParticipant>>& remoteParticipants() const { return participants_; }
    // Leaves the room; disconnected follows.
    void disconnect();

    void sessionDidConnect(VideoSession&) override;
    void sessionDidDisconnect(VideoSession&) override;
    void sessionDidFail(VideoSession&, const Error& error) override;
    void streamCreated(VideoSession&, const std::shared_ptr<VideoStream>& stream) override;
    void streamDestroyed(VideoSession&, const std::shared_ptr<VideoStream>& stream) override;
    void publisherDidFail(VideoPublisher&, const Error& error) override;

private:
    VideoRoom(ConnectOptions options, std::weak_ptr<VideoRoomDelegate> delegate, std::string identity);
    void start();
    void hookTracks();
    void unhookTracks();
    void sendTracks();

    ConnectOptions options_;
    std::weak_ptr<VideoRoomDelegate> delegate_;
    const std::string identity_;
    bool connected_ = false;
    std::shared_ptr<VideoSession> session_;
    std::shared_ptr<VideoPublisher> publisher_;
    std::vector<std::shared_ptr<VideoRemoteParticipant>> participants_;
};

}  // namespace platform::video
