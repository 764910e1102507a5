/*
 * Makes numbered camera frames on a timer and shows each one to the registered views. Starting
 * schedules one delayed task; that task makes a frame, shows it and schedules the next. Stopping
 * clears the capturing flag and cancels the pending task, and a Device that has gone ends the
 * chain as well.
 */
#include "platform/video/video_camera_capturer.h"

#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "platform/ui/video_view.h"
#include "platform/video/video_camera.h"
#include "platform/video/video_hub.h"

namespace platform::video {

std::shared_ptr<VideoCameraCapturer> VideoCameraCapturer::create(VideoCameraPosition position) {
    assertMainQueue("VideoCameraCapturer::create");
    return std::shared_ptr<VideoCameraCapturer>(new VideoCameraCapturer(Device::current(), position));
}

VideoCameraCapturer::VideoCameraCapturer(Device& device, VideoCameraPosition position)
    : device_(device.weak_from_this()), position_(position) {}

VideoCameraCapturer::~VideoCameraCapturer() { nextFrame_.cancel(); }

bool VideoCameraCapturer::available() const {
    auto device = device_.lock();
    return device && device->shared<VideoCamera>().present();
}

void VideoCameraCapturer::startCapture() {
    assertMainQueue("VideoCameraCapturer::startCapture");
    // A second start would run another chain of tasks beside the first.
    if (capturing_ || !available()) return;
    capturing_ = true;
    scheduleFrame();
}

void VideoCameraCapturer::stopCapture() {
    capturing_ = false;
    nextFrame_.cancel();
}

void VideoCameraCapturer::addRenderer(const std::shared_ptr<ui::VideoView>& view) { renderers_.push_back(view); }

void VideoCameraCapturer::scheduleFrame() {
    auto device = device_.lock();
    if (!device || !capturing_) return;
    const int64_t rate = device->world().shared<VideoHub>().frameRate();
    // Whole milliseconds: a rate of 15 gives 1000 / 15 = 66. The weak pointer keeps a pending task
    // from prolonging the capturer's life.
    nextFrame_ = device->mainQueue().after(1000 / rate, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->makeFrame();
    });
}

void VideoCameraCapturer::makeFrame() {
    auto device = device_.lock();
    if (!device || !capturing_) return;
    // Braces evaluate left to right, so the last field reads the number just raised here: the
    // first frame is 1 in both places.
    auto frame = std::make_shared<const ui::VideoFrame>(ui::VideoFrame{device->shared<VideoCamera>().frame(position_, ++framesMade_),
                                                                       "local", device->name(), videoCameraSide(position_),
                                                                       framesMade_});
    std::erase_if(renderers_, [](const auto& view) { return view.expired(); });
    for (const auto& view : renderers_) view.lock()->show(frame);
    scheduleFrame();
}

}  // namespace platform::video
