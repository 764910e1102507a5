/*
 * Gives a phone an account and a still camera picture, then lets it take part in a video session
 * as a publisher. Joining creates a listener and a session on the phone's main queue; when the
 * session reports its connection, the listener creates the publisher and publishes under the user
 * id obtained at sign-up. Problems met at once are answered by the join, while later ones reach
 * only the log.
 */
#include "app/walk/video_walk_peer.h"

#include "core/MyTD_Environment.h"
#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/server.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_hub.h"
#include "platform/video/video_publisher.h"
#include "platform/video/video_session.h"
#include "platform/video/video_settings.h"

namespace tandivo::app {

// Publishes the camera once the session has connected.
class VideoWalkPeer::Listener : public platform::video::VideoSessionDelegate, public platform::video::VideoPublisherDelegate {
public:
    explicit Listener(std::string userId) : userId_(std::move(userId)) {}

    void sessionDidConnect(platform::video::VideoSession& session) override {
        // The publisher gets the listener as a weak pointer because the listener owns the
        // publisher; a strong one could keep both alive in a circle.
        publisher_ = platform::video::VideoPublisher::create(weak_, {.name = userId_});
        if (auto error = session.publish(publisher_)) platform::systemLog("walk peer: no publishing: " + error->text());
    }
    void sessionDidFail(platform::video::VideoSession&, const platform::Error& error) override {
        platform::systemLog("walk peer: the session failed: " + error.text());
    }

    // Filled by join() after make_shared, since no shared owner exists yet inside the constructor.
    // It has to be set before connecting, because the connection callback hands it on.
    std::weak_ptr<Listener> weak_;

private:
    std::string userId_;
    std::shared_ptr<platform::video::VideoPublisher> publisher_;
};

VideoWalkPeer::VideoWalkPeer(platform::World& world, const std::string& name, const std::string& firstname,
                             const std::string& lastname, platform::media::Rgba colour)
    : world_(world), device_(world.makeDevice(name)) {
    device_->runAsMain([&] {
        device_->shared<platform::cloud::AuthClient>().signUp(name + "@example.org", "walk-video-peer-pw", [this](const auto& user) {
            if (user.ok()) userId_ = user.value->uid;
            else platform::systemLog("walk peer: sign-up failed: " + user.error->text());
        });
        (void)device_->shared<platform::video::VideoCamera>().setPicture(platform::video::VideoCameraPosition::Front,
                                                                         platform::media::Image(64, 48, colour));
    });
    // The sign-up answers through a callback, so the queues are drained before userId_ is read; an
    // id that is still empty afterwards means there is no account to write a profile for.
    world_.drain();
    if (firstname.empty() || userId_.empty()) return;
    (void)world_.shared<platform::cloud::DatabaseServer>().setValue(
        std::string(kEnvironmentRootName) + "/users/" + userId_ + "/public",
        {{"details", {{"userId", userId_}, {"firstname", firstname}, {"lastname", lastname}}}});
}

VideoWalkPeer::~VideoWalkPeer() { leave(); }

std::string VideoWalkPeer::join(const std::string& sessionId, const std::string& conversationId,
                                std::optional<std::string> token) {
    // An absent token is replaced by one for this session and user; an empty string that was
    // passed on purpose counts as a token and is used as it is.
    if (!token) token = world_.shared<platform::video::VideoHub>().issueToken(sessionId, userId_);
    std::string problem;
    device_->runAsMain([&] {
        // Each join makes a new listener and session in place of those held before. The listener
        // is stored in the peer, which keeps it alive while the session is in use.
        listener_ = std::make_shared<Listener>(userId_);
        listener_->weak_ = listener_;
        session_ = platform::video::VideoSession::create(platform::video::projectKeySetting(world_), sessionId, listener_,
                                                         conversationId);
        if (auto error = session_->connect(*token)) problem = "walk peer: " + error->text();
    });
    world_.drain();
    return problem;
}

// The session is released before the listener, so its delegate still exists while it closes.
// Calling this with no session is harmless, and a new join may follow, as the room step of the
// video walk does.
void VideoWalkPeer::leave() {
    device_->runAsMain([&] {
        session_.reset();
        listener_.reset();
    });
    world_.drain();
}

}  // namespace tandivo::app
