#include "platform/video/video_camera.h"

#include <cstdint>
#include <mutex>

#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image_view.h"
#include "platform/video/video_error.h"

namespace platform::video {
namespace {

// The classic seven bars, left to right, over the upper two thirds; below them a band tinted by the
// Device and the side, where a marker moves with the frame number. No text: a member sees a picture.
constexpr ui::Color kBars[] = {ui::Color::rgb(0xC0C0C0), ui::Color::rgb(0xC0C000), ui::Color::rgb(0x00C0C0),
                               ui::Color::rgb(0x00C000), ui::Color::rgb(0xC000C0), ui::Color::rgb(0xC00000),
                               ui::Color::rgb(0x0000C0)};
constexpr media::Rgba kMarker{0xEB, 0xEB, 0xEB, 0xFF};

constexpr double kWidth = VideoCamera::kFrameWidth;
constexpr double kHeight = VideoCamera::kFrameHeight;
constexpr double kBarsHeight = kHeight * 2 / 3;
constexpr double kMarkerSide = 16;
constexpr double kMarkerStep = 8;
constexpr double kMarkerTop = kBarsHeight + (kHeight - kBarsHeight - kMarkerSide) / 2;
constexpr int64_t kMarkerPositions = static_cast<int64_t>((kWidth - kMarkerSide) / kMarkerStep) + 1;

size_t indexOf(VideoCameraPosition position) { return position == VideoCameraPosition::Front ? 0 : 1; }

// A dark colour of the Device's own (FNV-1a of its name), bluer on the back side, so pictures of two
// Devices or two sides differ without a caption.
ui::Color bandColour(const std::string& deviceName, VideoCameraPosition position) {
    uint32_t hash = 2166136261u;
    for (const unsigned char c : deviceName) hash = (hash ^ c) * 16777619u;
    const auto channel = [hash](int shift) { return static_cast<uint32_t>(0x10 + ((hash >> shift) & 0x3F)); };
    const uint32_t blue = position == VideoCameraPosition::Back ? 0x60 + channel(16) : channel(16);
    return ui::Color::rgb((channel(0) << 16) | (channel(8) << 8) | blue);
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
    canvas.fillRect({0, kBarsHeight, kWidth, kHeight - kBarsHeight}, bandColour(deviceName_, position));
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

// Bars and band are the same in every frame of a side: drawn once, copied per frame, and only the marker
// is drawn anew, one step further each frame.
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
    const int64_t step = ((number % kMarkerPositions) + kMarkerPositions) % kMarkerPositions;
    const int x0 = static_cast<int>(kMarkerStep * static_cast<double>(step));
    const int y0 = static_cast<int>(kMarkerTop);
    for (int y = y0; y < y0 + static_cast<int>(kMarkerSide); ++y) {
        for (int x = x0; x < x0 + static_cast<int>(kMarkerSide); ++x) frame->setPixel(x, y, kMarker);
    }
    return frame;
}

}  // namespace platform::video
