#include "platform/video/video_camera.h"

#include <mutex>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_view.h"
#include "platform/ui/text_metric.h"
#include "platform/video/video_error.h"

namespace platform::video {
namespace {

// The classic seven bars, left to right, over the upper two thirds; the caption below them.
constexpr ui::Color kBars[] = {ui::Color::rgb(0xC0C0C0), ui::Color::rgb(0xC0C000), ui::Color::rgb(0x00C0C0),
                               ui::Color::rgb(0x00C000), ui::Color::rgb(0xC000C0), ui::Color::rgb(0xC00000),
                               ui::Color::rgb(0x0000C0)};
constexpr ui::Color kCaptionBackground = ui::Color::rgb(0x101010);
constexpr double kCaptionFontSize = 20;

size_t indexOf(VideoCameraPosition position) { return position == VideoCameraPosition::Front ? 0 : 1; }

}  // namespace

const char* videoCameraSide(VideoCameraPosition position) {
    return position == VideoCameraPosition::Front ? "front" : "back";
}

VideoCamera::VideoCamera(Device& device) : deviceName_(device.name()), mutex_(lock_rank::kLeaf, "VideoCamera") {}

bool VideoCamera::present() const {
    std::lock_guard lock(mutex_);
    return present_;
}

void VideoCamera::setPresent(bool present) {
    std::lock_guard lock(mutex_);
    present_ = present;
}

OptionalError VideoCamera::setPicture(VideoCameraPosition position, std::optional<media::Image> picture) {
    std::shared_ptr<const media::Image> fitted;
    if (picture) {
        if (picture->empty()) return videoError(VideoErrorCode::EmptyPicture, "the camera cannot show an empty picture");
        // Drawn once into frame size, so every frame of the side is the same shared picture.
        ui::Canvas canvas({kFrameWidth, kFrameHeight}, 1);
        canvas.fillRect({0, 0, kFrameWidth, kFrameHeight}, ui::Color::black());
        canvas.drawImage(*picture, ui::fittedRect({static_cast<double>(picture->uprightWidth()),
                                                   static_cast<double>(picture->uprightHeight())},
                                                  {kFrameWidth, kFrameHeight}, ui::ContentMode::AspectFill));
        fitted = std::make_shared<const media::Image>(canvas.image());
    }
    std::lock_guard lock(mutex_);
    pictures_[indexOf(position)] = std::move(fitted);
    return std::nullopt;
}

std::shared_ptr<const media::Image> VideoCamera::frame(VideoCameraPosition position, int64_t number) const {
    {
        std::lock_guard lock(mutex_);
        if (const auto& picture = pictures_[indexOf(position)]) return picture;
    }
    return pattern(position, number);
}

std::shared_ptr<const media::Image> VideoCamera::pattern(VideoCameraPosition position, int64_t number) const {
    constexpr double width = kFrameWidth;
    constexpr double height = kFrameHeight;
    constexpr double barsHeight = height * 2 / 3;
    constexpr size_t barCount = std::size(kBars);
    ui::Canvas canvas({width, height}, 1);
    for (size_t i = 0; i < barCount; ++i) {
        const double x0 = width * i / barCount;
        const double x1 = width * (i + 1) / barCount;
        canvas.fillRect({x0, 0, x1 - x0, barsHeight}, kBars[i]);
    }
    canvas.fillRect({0, barsHeight, width, height - barsHeight}, kCaptionBackground);
    const ui::Font font = ui::Font::boldSystem(kCaptionFontSize);
    const std::vector<ui::TextRun> runs{
        {deviceName_ + "\n" + videoCameraSide(position) + "  #" + std::to_string(number), font, ui::Color::white()}};
    const ui::TextLayout layout = ui::TextMetric::layout(runs, width - 16, 2, ui::LineBreak::TruncateTail);
    const double top = barsHeight + (height - barsHeight - layout.size.height) / 2;
    canvas.drawText(layout, runs, {8, top, width - 16, layout.size.height}, ui::TextAlignment::Center);
    return std::make_shared<const media::Image>(canvas.image());
}

}  // namespace platform::video
