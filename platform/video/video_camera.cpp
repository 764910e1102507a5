#include "platform/video/video_camera.h"

#include <cstring>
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

constexpr double kWidth = VideoCamera::kFrameWidth;
constexpr double kHeight = VideoCamera::kFrameHeight;
constexpr double kBarsHeight = kHeight * 2 / 3;
constexpr double kLineHeight = kCaptionFontSize * ui::TextMetric::kLineHeightEm;
constexpr double kNameTop = kBarsHeight + 8;
constexpr double kNumberTop = kNameTop + kLineHeight + 4;

size_t indexOf(VideoCameraPosition position) { return position == VideoCameraPosition::Front ? 0 : 1; }

// One caption line, centred across the frame's width, on the caption's background.
void drawCaption(ui::Canvas& canvas, const std::string& text, double top) {
    const std::vector<ui::TextRun> runs{{text, ui::Font::boldSystem(kCaptionFontSize), ui::Color::white()}};
    const ui::TextLayout layout = ui::TextMetric::layout(runs, kWidth - 16, 1, ui::LineBreak::TruncateTail);
    canvas.drawText(layout, runs, {8, top, kWidth - 16, kLineHeight}, ui::TextAlignment::Center);
}

media::Image captionLine(const std::string& text) {
    ui::Canvas canvas({kWidth, kLineHeight}, 1);
    canvas.fillRect({0, 0, kWidth, kLineHeight}, kCaptionBackground);
    drawCaption(canvas, text, 0);
    return canvas.image();
}

}  // namespace

media::Image VideoCamera::patternBase(VideoCameraPosition position) const {
    constexpr size_t barCount = std::size(kBars);
    ui::Canvas canvas({kWidth, kHeight}, 1);
    for (size_t i = 0; i < barCount; ++i) {
        const double x0 = kWidth * i / barCount;
        const double x1 = kWidth * (i + 1) / barCount;
        canvas.fillRect({x0, 0, x1 - x0, kBarsHeight}, kBars[i]);
    }
    canvas.fillRect({0, kBarsHeight, kWidth, kHeight - kBarsHeight}, kCaptionBackground);
    drawCaption(canvas, deviceName_ + "  " + videoCameraSide(position), kNameTop);
    return canvas.image();
}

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

// Bars and the caption's first line are the same in every frame of a side: drawn once, copied per frame,
// and only the frame number is drawn anew.
std::shared_ptr<const media::Image> VideoCamera::pattern(VideoCameraPosition position, int64_t number) const {
    std::shared_ptr<const media::Image> base;
    {
        std::lock_guard lock(mutex_);
        base = patterns_[indexOf(position)];
    }
    if (!base) {
        // Drawn with no lock held; should two threads draw it at once, both drawings are the same.
        base = std::make_shared<const media::Image>(patternBase(position));
        std::lock_guard lock(mutex_);
        patterns_[indexOf(position)] = base;
    }
    auto frame = std::make_shared<media::Image>(*base);
    const media::Image caption = captionLine("#" + std::to_string(number));
    const int top = static_cast<int>(kNumberTop);
    for (int y = 0; y < caption.height() && top + y < frame->height(); ++y) {
        std::memcpy(frame->row(top + y), caption.row(y), caption.stride());
    }
    return frame;
}

}  // namespace platform::video
