#pragma once
// A participant of the walk's live video sessions without screens: a phone of its own in the walk's
// World, signed up through the authentication client, with a public profile written past the rules when
// named, whose camera shows a still picture of one colour. It joins a session with a token the hub issues
// and publishes under its user id. Made and used on the walk's thread; the World settles after each step.
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"

namespace platform {
class Device;
class World;
}  // namespace platform
namespace platform::video {
class VideoPublisher;
class VideoSession;
}  // namespace platform::video

namespace tandivo::app {

class VideoWalkPeer {
public:
    // A phone named name; firstname and lastname empty leave it without a profile.
    VideoWalkPeer(platform::World& world, const std::string& name, const std::string& firstname,
                  const std::string& lastname, platform::media::Rgba colour);
    ~VideoWalkPeer();
    VideoWalkPeer(const VideoWalkPeer&) = delete;
    VideoWalkPeer& operator=(const VideoWalkPeer&) = delete;

    const std::string& userId() const { return userId_; }
    platform::Device& device() { return *device_; }
    // Connects to sessionId under conversationId ("" for a room's session) with token (by default one the
    // hub issues for it) and publishes once connected; answers "" or the problem met at once. A session is
    // its conversation's: the same id under another conversation is another session.
    std::string join(const std::string& sessionId, const std::string& conversationId,
                     std::optional<std::string> token = std::nullopt);
    // Lets go of the session: it leaves.
    void leave();

private:
    class Listener;

    platform::World& world_;
    std::shared_ptr<platform::Device> device_;
    std::string userId_;
    std::shared_ptr<Listener> listener_;
    std::shared_ptr<platform::video::VideoSession> session_;
};

}  // namespace tandivo::app
