/*
 * Makes camera frames on a timer of the Device's main queue and gives each to its own view and to
 * the hub. start() records hub, connection and stream; from then on scheduleFrame() sets the timer
 * and makeFrame() sets the next, until halt() cancels it and clears hub_. A set hub_ is also the
 * mark of being published: flags changed without it stay in the settings and are not sent.
 */
#include "platform/video/video_publisher.h"

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_hub.h"

namespace platform::video {

std::shared_ptr<VideoPublisher> VideoPublisher::create(std::weak_ptr<VideoPublisherDelegate> delegate,
                                                       VideoPublisherSettings settings) {
    assertMainQueue("VideoPublisher::create");
    return std::shared_ptr<VideoPublisher>(new VideoPublisher(Device::current(), std::move(delegate), std::move(settings)));
}

VideoPublisher::VideoPublisher(Device& device, std::weak_ptr<VideoPublisherDelegate> delegate, VideoPublisherSettings settings)
    : device_(device.weak_from_this()),
      delegate_(std::move(delegate)),
      settings_(std::move(settings)),
      view_(std::make_shared<ui::VideoView>()) {
    if (!settings_.publishVideo) view_->showPanel(ui::VideoPanel::Off);
}

VideoPublisher::~VideoPublisher() { nextFrame_.cancel(); }

void VideoPublisher::setPublishAudio(bool publish) {
    assertMainQueue("VideoPublisher::setPublishAudio");
    settings_.publishAudio = publish;
    sendFlags();
}

void VideoPublisher::setPublishVideo(bool publish) {
    assertMainQueue("VideoPublisher::setPublishVideo");
    if (settings_.publishVideo == publish) return;
    settings_.publishVideo = publish;
    view_->showPanel(publish ? ui::VideoPanel::Waiting : ui::VideoPanel::Off);
    sendFlags();
}

void VideoPublisher::setCameraPosition(VideoCameraPosition position) {
    assertMainQueue("VideoPublisher::setCameraPosition");
    settings_.cameraPosition = position;
}

void VideoPublisher::sendFlags() {
    if (hub_) hub_->setFlags(connection_, streamId_, settings_.publishAudio, settings_.publishVideo);
}

void VideoPublisher::start(VideoHub& hub, uint64_t connection, std::string streamId) {
    auto device = device_.lock();
    if (!device) return;
    hub_ = &hub;
    connection_ = connection;
    streamId_ = std::move(streamId);
    startMs_ = device->world().nowMs();
    ticks_ = 0;
    scheduleFrame();
}

void VideoPublisher::stop() {
    halt();
    view_->showPanel(ui::VideoPanel::Ended);
}

void VideoPublisher::halt() {
    nextFrame_.cancel();
    hub_ = nullptr;
    connection_ = 0;
    streamId_.clear();
}

void VideoPublisher::fail(const Error& error) {
    // Stopping comes first, so the delegate already finds published() false and streamId() empty.
    stop();
    if (auto delegate = delegate_.lock()) delegate->publisherDidFail(*this, error);
}

// Frame k is due k / rate seconds after publishing, counted from the start rather than from the last
// frame, so rounding never makes the rate drift.
void VideoPublisher::scheduleFrame() {
    auto device = device_.lock();
    if (!device || !hub_) return;
    // At 15 frames a second, frames 1, 2 and 3 fall due 66, 133 and 200 ms after startMs_. When
    // the due time has already passed, the delay is 0, so late frames catch up.
    const int64_t due = startMs_ + (ticks_ + 1) * 1000 / hub_->frameRate();
    const int64_t delay = std::max<int64_t>(0, due - device->world().nowMs());
    // The callback holds the publisher weakly, so a pending frame does not keep it alive.
    nextFrame_ = device->mainQueue().after(delay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->makeFrame();
    });
}

void VideoPublisher::makeFrame() {
    auto device = device_.lock();
    if (!device || !hub_) return;
    // Ticks count while video is off too: the timer keeps running, and video turned on again
    // resumes at the next due time.
    ++ticks_;
    if (settings_.publishVideo) {
        const VideoCameraPosition side = settings_.cameraPosition;
        // Braced initialisers are evaluated left to right, so the last framesMade_ is the number
        // just passed to the camera.
        auto frame = std::make_shared<const ui::VideoFrame>(ui::VideoFrame{
            device->shared<VideoCamera>().frame(side, ++framesMade_), streamId_, settings_.name, videoCameraSide(side), framesMade_});
        view_->show(frame);
        hub_->deliver(streamId_, std::move(frame));
    }
    scheduleFrame();
}

}  // namespace platform::video
