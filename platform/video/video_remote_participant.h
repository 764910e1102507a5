#pragma once
// Another member in a video room as the room shows it: its identity (user id) and its video, taken in as
// soon as it publishes, in a view of its own (waiting, live, video off or ended). Made and held by its
// room; main queue of the Device only.
#include <memory>
#include <string>

namespace platform::ui {
class VideoView;
}

namespace platform::video {

class VideoStream;
class VideoSubscriber;

class VideoRemoteParticipant {
public:
    VideoRemoteParticipant(std::shared_ptr<VideoStream> stream, std::shared_ptr<VideoSubscriber> subscriber)
        : stream_(std::move(stream)), subscriber_(std::move(subscriber)) {}
    VideoRemoteParticipant(const VideoRemoteParticipant&) = delete;
    VideoRemoteParticipant& operator=(const VideoRemoteParticipant&) = delete;

    std::string identity() const;
    const std::string& streamId() const;
    // The participant's video, or nullptr when the service gave it no view.
    std::shared_ptr<ui::VideoView> videoView() const;

private:
    std::shared_ptr<VideoStream> stream_;
    std::shared_ptr<VideoSubscriber> subscriber_;
};

}  // namespace platform::video
