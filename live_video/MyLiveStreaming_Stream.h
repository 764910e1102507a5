#pragma once
// One remote participant of the live session screen: its stream and, while it is taken into a tile, its
// subscriber. Dropping the subscriber here only forgets it; the session is asked by the screen. A
// stream's name is its publisher's user id. Made and used by the screen on the main queue.
#include <memory>
#include <string>

namespace platform::video {
class VideoStream;
class VideoSubscriber;
}  // namespace platform::video

namespace tandivo {

class MyLiveStreaming_Stream {
public:
    explicit MyLiveStreaming_Stream(std::shared_ptr<platform::video::VideoStream> stream = nullptr)
        : stream_(std::move(stream)) {}

    void setStream(std::shared_ptr<platform::video::VideoStream> stream) { stream_ = std::move(stream); }
    const std::shared_ptr<platform::video::VideoStream>& getStream() const { return stream_; }
    void subscribe(std::shared_ptr<platform::video::VideoSubscriber> subscriber) { subscriber_ = std::move(subscriber); }
    void unsubscribe() { subscriber_.reset(); }
    const std::shared_ptr<platform::video::VideoSubscriber>& getSubscriber() const { return subscriber_; }

    // "" without a stream.
    std::string getId() const;
    std::string getName() const;
    std::string getUserId() const { return getName(); }
    // false without a stream.
    bool isAudioActive() const;
    bool isVideoActive() const;

private:
    std::shared_ptr<platform::video::VideoStream> stream_;
    std::shared_ptr<platform::video::VideoSubscriber> subscriber_;
};

}  // namespace tandivo
