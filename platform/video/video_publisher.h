#pragma once
// The Device's camera published into a session: its own view, its audio and video flags and its camera
// side. While published and publishing video it makes a frame at the hub's frame rate (World time), shows
// it in its view and hands the same frame to every subscriber. Made by a screen, held by the session that
// publishes it until unpublished by disconnect, failure or the session's end. Main queue of its Device only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/runtime/queue.h"
#include "platform/video/video_publisher_delegate.h"
#include "platform/video/video_publisher_settings.h"

namespace platform {
class Device;
}
namespace platform::ui {
class VideoView;
}

namespace platform::video {

class VideoHub;

class VideoPublisher : public std::enable_shared_from_this<VideoPublisher> {
public:
    static std::shared_ptr<VideoPublisher> create(std::weak_ptr<VideoPublisherDelegate> delegate, VideoPublisherSettings settings);
    ~VideoPublisher();
    VideoPublisher(const VideoPublisher&) = delete;
    VideoPublisher& operator=(const VideoPublisher&) = delete;

    // The own camera's picture: waiting until the first frame, video off, ended once unpublished.
    const std::shared_ptr<ui::VideoView>& view() const { return view_; }
    const std::string& name() const { return settings_.name; }
    // The stream published, "" while not published.
    const std::string& streamId() const { return streamId_; }
    bool published() const { return hub_ != nullptr; }

    // The flags reach the remote stream while published.
    bool publishAudio() const { return settings_.publishAudio; }
    void setPublishAudio(bool publish);
    bool publishVideo() const { return settings_.publishVideo; }
    void setPublishVideo(bool publish);
    // The next frame comes from this side's source.
    VideoCameraPosition cameraPosition() const { return settings_.cameraPosition; }
    void setCameraPosition(VideoCameraPosition position);

private:
    friend class VideoSession;
    VideoPublisher(Device& device, std::weak_ptr<VideoPublisherDelegate> delegate, VideoPublisherSettings settings);

    void start(VideoHub& hub, uint64_t connection, std::string streamId);
    // No more frames; the view shows that it ended.
    void stop();
    // No more frames, the view untouched: the session is being destroyed, maybe off the main queue.
    void halt();
    void fail(const Error& error);
    void scheduleFrame();
    void makeFrame();
    void sendFlags();

    std::weak_ptr<Device> device_;
    std::weak_ptr<VideoPublisherDelegate> delegate_;
    VideoPublisherSettings settings_;
    std::shared_ptr<ui::VideoView> view_;
    VideoHub* hub_ = nullptr;  // while published; the session keeps the World, and so the hub, alive
    uint64_t connection_ = 0;
    std::string streamId_;
    int64_t startMs_ = 0;       // World time of publishing
    int64_t ticks_ = 0;         // frame times passed since
    int64_t framesMade_ = 0;
    Cancellable nextFrame_;
};

}  // namespace platform::video
