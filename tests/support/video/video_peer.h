#pragma once
// A member taking part in a live video session from a Device of its own, with no screens: signed up and
// signed in through the Device's AuthClient, joined with a token the World's hub issues, publishing its
// camera (a still picture when given) under its user id, subscribing to the others. Every action runs as
// the Device's main queue and then drains the World; a step that fails fails the test.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "tests/support/test_world.h"
#include "tests/support/video/video_event_recorder.h"

namespace platform::ui {
class VideoView;
}
namespace platform::video {
class VideoHub;
class VideoPublisher;
class VideoSession;
class VideoSubscriber;
}  // namespace platform::video

namespace tandivo::test {

class VideoPeer {
public:
    // A new Device `name`, signed up as <name>@example.com. The World should lower "auth.pbkdf2Iterations".
    VideoPeer(TestWorld& world, const std::string& name);

    platform::Device& device() { return device_; }
    const std::string& userId() const { return userId_; }
    platform::video::VideoHub& hub();
    // The conversation whose session the peer's next connects join ("" for none, as before any is set).
    void setConversation(std::string conversationId) { conversationId_ = std::move(conversationId); }

    // Connects a new session to sessionId with token (by default a fresh one for this member) under
    // projectKey (by default the hub's) and drains; answers the error the connect met at once.
    platform::OptionalError connect(const std::string& sessionId, std::optional<std::string> token = std::nullopt,
                                    std::optional<std::string> projectKey = std::nullopt);
    // Publishes the front camera under name (by default this member's id), showing picture when given;
    // drains. Answers the error the publish met at once.
    platform::OptionalError publish(std::optional<platform::media::Image> picture = std::nullopt,
                                    std::optional<std::string> name = std::nullopt);
    // connect, then publish, both expected to work.
    void join(const std::string& sessionId, std::optional<platform::media::Image> picture = std::nullopt);
    // Subscribes to every announced stream not yet subscribed; drains.
    void subscribeAll();
    // Lets go of the session, its last reference; drains.
    void releaseSession();

    // The session, its publisher and the subscriber of the stream published under name (or nullptr).
    const std::shared_ptr<platform::video::VideoSession>& session() const { return session_; }
    const std::shared_ptr<platform::video::VideoPublisher>& publisher() const { return publisher_; }
    std::shared_ptr<platform::video::VideoSubscriber> subscriberOf(const std::string& name) const;
    // The view showing the stream published under name, or nullptr.
    std::shared_ptr<platform::ui::VideoView> viewOf(const std::string& name) const;

    VideoEventRecorder& events() { return *recorder_; }
    // The recorder as a delegate to hand to sessions, publishers and subscribers made by hand.
    const std::shared_ptr<VideoEventRecorder>& recorder() const { return recorder_; }
    // Runs fn as this Device's main queue, then drains.
    void act(const std::function<void()>& fn);

private:
    TestWorld& world_;
    platform::Device& device_;
    std::string userId_;
    std::string conversationId_;
    std::shared_ptr<VideoEventRecorder> recorder_ = std::make_shared<VideoEventRecorder>();
    std::shared_ptr<platform::video::VideoSession> session_;
    std::shared_ptr<platform::video::VideoPublisher> publisher_;
    std::map<std::string, std::shared_ptr<platform::video::VideoSubscriber>> subscribers_;  // by stream id
};

}  // namespace tandivo::test
