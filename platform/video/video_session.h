#pragma once
// One Device's connection to a live video session: connect with a token, publish the camera, subscribe
// to the others' streams, disconnect. Each call answers at once with an error or nothing; what follows
// comes later through the delegates, on the Device's main queue. The session holds what it publishes and
// subscribes until unsubscribed, disconnected, failed or released; releasing its last reference leaves
// the session as a disconnect would, without callbacks. Made by a screen on its Device's main queue;
// main queue only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/video/video_session_delegate.h"

namespace platform {
class Device;
class World;
}  // namespace platform

namespace platform::video {

class VideoHub;
class VideoPublisher;
class VideoStream;
class VideoSubscriber;
struct VideoHubEvent;

enum class VideoSessionState { Idle, Connecting, Connected, Ended };

class VideoSession : public std::enable_shared_from_this<VideoSession> {
public:
    // conversationId: the conversation whose session it is, where the hub asks the member's place; "" for
    // none (a room's session, or one the hub's rules need not ask about).
    static std::shared_ptr<VideoSession> create(std::string projectKey, std::string sessionId,
                                                std::weak_ptr<VideoSessionDelegate> delegate, std::string conversationId = "");
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;

    const std::string& sessionId() const { return sessionId_; }
    VideoSessionState state() const { return state_; }

    // Starts joining; connected or failed follows. EmptyToken; AlreadyConnected when not idle.
    OptionalError connect(const std::string& token);
    // Publishes the Device's camera under the publisher's name. NotConnected, AlreadyPublishing, NoCamera,
    // NameNotOwn (a name neither empty nor the token's user).
    OptionalError publish(const std::shared_ptr<VideoPublisher>& publisher);
    // Takes the subscriber's stream into its view; connected or failed follows on its delegate.
    // NotConnected, ForeignStream (a stream this session did not announce), AlreadySubscribed, StreamGone.
    OptionalError subscribe(const std::shared_ptr<VideoSubscriber>& subscriber);
    // NotSubscribed when the subscriber is not subscribed in this session.
    OptionalError unsubscribe(const std::shared_ptr<VideoSubscriber>& subscriber);
    // Leaves the session; disconnected follows. Nothing, and no error, when not connecting or connected.
    OptionalError disconnect();

    // What the session holds now.
    const std::shared_ptr<VideoPublisher>& publisher() const { return publisher_; }
    size_t subscriberCount() const { return subscribers_.size(); }

private:
    VideoSession(Device& device, std::string projectKey, std::string sessionId, std::weak_ptr<VideoSessionDelegate> delegate,
                 std::string conversationId);

    void receive(const VideoHubEvent& event);
    // Lets go of the publisher and the subscribers, their views showing the end.
    void release();
    VideoSubscriber* subscriberOf(uint64_t subscription) const;

    std::weak_ptr<Device> device_;
    std::shared_ptr<World> world_;  // keeps the hub alive for the destructor's goodbye
    VideoHub& hub_;
    const std::string projectKey_;
    const std::string sessionId_;
    const std::string conversationId_;
    std::weak_ptr<VideoSessionDelegate> delegate_;
    const uint64_t serial_;
    VideoSessionState state_ = VideoSessionState::Idle;
    uint64_t connection_ = 0;
    std::map<std::string, std::shared_ptr<VideoStream>> streams_;           // announced, by stream id
    std::shared_ptr<VideoPublisher> publisher_;
    std::map<uint64_t, std::shared_ptr<VideoSubscriber>> subscribers_;      // by subscription
};

}  // namespace platform::video
