#pragma once
// A delegate of a video session, its publisher and its subscribers that writes down what it hears, one
// line per callback ("connected", "stream created <id> <name>", "subscriber failed: <description>", ...),
// and keeps the streams announced and not yet destroyed. Held by a test as a shared_ptr (delegates are
// held weakly). Called on the Device's main queue.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/video_publisher_delegate.h"
#include "platform/video/video_session_delegate.h"
#include "platform/video/video_subscriber_delegate.h"

namespace tandivo::test {

class VideoEventRecorder : public platform::video::VideoSessionDelegate,
                           public platform::video::VideoPublisherDelegate,
                           public platform::video::VideoSubscriberDelegate {
public:
    void sessionDidConnect(platform::video::VideoSession&) override;
    void sessionDidDisconnect(platform::video::VideoSession&) override;
    void sessionDidFail(platform::video::VideoSession&, const platform::Error& error) override;
    void streamCreated(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void streamDestroyed(platform::video::VideoSession&, const std::shared_ptr<platform::video::VideoStream>& stream) override;
    void publisherDidFail(platform::video::VideoPublisher&, const platform::Error& error) override;
    void subscriberDidConnect(platform::video::VideoSubscriber& subscriber) override;
    void subscriberDidFail(platform::video::VideoSubscriber& subscriber, const platform::Error& error) override;

    std::vector<std::string> events;
    std::vector<platform::Error> errors;
    // Announced and not destroyed, by stream id.
    std::map<std::string, std::shared_ptr<platform::video::VideoStream>> streams;
    // The live stream published under name, or nullptr.
    std::shared_ptr<platform::video::VideoStream> streamNamed(const std::string& name) const;
};

}  // namespace tandivo::test
