/*
 * Turns one hub session into a room: connect builds the room, and start opens a session for its
 * name with the room as the weakly held delegate. From then on the session's callbacks drive it:
 * sessionDidConnect publishes the local tracks, streamCreated and streamDestroyed keep
 * participants_, and an ending or a failure unhooks the tracks. A track's change travels through
 * its hook to sendTracks, which writes it to publisher_. That pointer is null before connecting
 * and after publishing failed, and sendTracks then does nothing.
 */
#include "platform/video/video_room.h"

#include <algorithm>

#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/video/video_camera_capturer.h"
#include "platform/video/video_error.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_local_audio_track.h"
#include "platform/video/video_local_video_track.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_remote_participant.h"
#include "platform/video/video_session.h"
#include "platform/video/video_settings.h"
#include "platform/video/video_stream.h"
#include "platform/video/video_subscriber.h"

namespace platform::video {

std::string VideoRoom::version() { return "2.1.0"; }

std::shared_ptr<VideoRoom> VideoRoom::connect(ConnectOptions options, std::weak_ptr<VideoRoomDelegate> delegate) {
    assertMainQueue("VideoRoom::connect");
    const std::string identity = Device::current().credentials().get().userId;
    // The private constructor rules out make_shared, and start cannot run inside it:
    // weak_from_this gives an empty pointer until a shared_ptr owns the room.
    std::shared_ptr<VideoRoom> room(new VideoRoom(std::move(options), std::move(delegate), identity));
    room->start();
    return room;
}

VideoRoom::VideoRoom(ConnectOptions options, std::weak_ptr<VideoRoomDelegate> delegate, std::string identity)
    : options_(std::move(options)), delegate_(std::move(delegate)), identity_(std::move(identity)) {}

// Releasing the session leaves the room: nothing published stays behind.
VideoRoom::~VideoRoom() { unhookTracks(); }

// An empty room name is refused here with MissingArgument and no session is made; an empty token
// gets as far as VideoSession::connect, which answers EmptyToken. Both refusals reach the delegate
// through the same delayed callback.
void VideoRoom::start() {
    auto& device = Device::current();
    OptionalError refused;
    if (options_.roomName.empty()) {
        refused = videoError(VideoErrorCode::MissingArgument, "a room needs a name");
    } else {
        session_ = VideoSession::create(projectKeySetting(device.world()), VideoHub::roomSessionId(options_.roomName),
                                        weak_from_this());
        refused = session_->connect(options_.token);
    }
    if (!refused) return;
    // Without a session, a later disconnect() returns at once.
    session_.reset();
    // Told later, as every outcome of connecting is.
    device.mainQueue().async([weak = weak_from_this(), error = *refused] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->roomDidFailToConnect(*self, error);
    });
}

void VideoRoom::disconnect() {
    if (!session_) return;
    if (auto error = session_->disconnect()) systemLog("VideoRoom: the disconnect failed: " + error->description);
}

void VideoRoom::sessionDidConnect(VideoSession& session) {
    connected_ = true;
    VideoPublisherSettings settings;
    settings.name = identity_;
    publisher_ = VideoPublisher::create(weak_from_this(), settings);
    hookTracks();
    // Must come before publish, which hands the publisher's audio and video flags to the hub: a
    // member who joins muted is then announced as muted.
    sendTracks();
    if (auto error = session.publish(publisher_)) {
        systemLog("VideoRoom: the local tracks are not published: " + error->description);
        // The room stays connected and still takes in the others; only its own tracks are not
        // sent.
        publisher_.reset();
    }
    if (auto delegate = delegate_.lock()) delegate->roomDidConnect(*this);
}

void VideoRoom::sessionDidDisconnect(VideoSession&) {
    connected_ = false;
    unhookTracks();
    if (auto delegate = delegate_.lock()) delegate->roomDidDisconnect(*this, std::nullopt);
}

void VideoRoom::sessionDidFail(VideoSession&, const Error& error) {
    // The flag's old value picks the callback: a failure while joining finds false and gives
    // roomDidFailToConnect, one after sessionDidConnect finds true and gives roomDidDisconnect
    // with the error.
    const bool wasConnected = std::exchange(connected_, false);
    unhookTracks();
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (wasConnected) delegate->roomDidDisconnect(*this, error);
    else delegate->roomDidFailToConnect(*this, error);
}

void VideoRoom::streamCreated(VideoSession& session, const std::shared_ptr<VideoStream>& stream) {
    const bool known = std::any_of(participants_.begin(), participants_.end(),
                                   [&](const auto& participant) { return participant->streamId() == stream->streamId(); });
    // The session passes on a repeated announcement of the same stream id, which must not add a
    // second participant.
    if (known) return;
    auto subscriber = VideoSubscriber::create(stream, weak_from_this());
    if (auto error = session.subscribe(subscriber)) {
        systemLog("VideoRoom: a participant's video is not taken in: " + error->description);
        // The participant is still listed, but with a null subscriber, so its videoView() is
        // nullptr.
        subscriber.reset();
    }
    participants_.push_back(std::make_shared<VideoRemoteParticipant>(stream, std::move(subscriber)));
    if (auto delegate = delegate_.lock()) delegate->participantDidConnect(*this, participants_.back());
}

void VideoRoom::streamDestroyed(VideoSession&, const std::shared_ptr<VideoStream>& stream) {
    const auto it = std::find_if(participants_.begin(), participants_.end(),
                                 [&](const auto& participant) { return participant->streamId() == stream->streamId(); });
    if (it == participants_.end()) return;
    // A copy, since erase drops the list's own reference; the delegate gets a live participant
    // that remoteParticipants() no longer lists.
    const std::shared_ptr<VideoRemoteParticipant> gone = *it;
    participants_.erase(it);
    if (auto delegate = delegate_.lock()) delegate->participantDidDisconnect(*this, gone);
}

void VideoRoom::publisherDidFail(VideoPublisher&, const Error& error) {
    systemLog("VideoRoom: the local tracks stopped: " + error.description);
    publisher_.reset();
}

void VideoRoom::hookTracks() {
    // Weak, because the room holds the tracks through options_: a strong capture kept by a track
    // would stop the room from being released.
    const auto send = [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->sendTracks();
    };
    if (options_.audioTrack) options_.audioTrack->setOnChange(send);
    if (options_.videoTrack) options_.videoTrack->setOnChange(send);
}

void VideoRoom::unhookTracks() {
    if (options_.audioTrack) options_.audioTrack->setOnChange({});
    if (options_.videoTrack) options_.videoTrack->setOnChange({});
}

// Sends the full state whichever track changed. A null track counts as switched off, so without an
// audioTrack setPublishAudio gets false; without a videoTrack the camera position stays as the
// publisher was created with.
void VideoRoom::sendTracks() {
    if (!publisher_) return;
    publisher_->setPublishAudio(options_.audioTrack && options_.audioTrack->enabled());
    publisher_->setPublishVideo(options_.videoTrack && options_.videoTrack->enabled());
    if (options_.videoTrack) publisher_->setCameraPosition(options_.videoTrack->capturer()->position());
}

}  // namespace platform::video
