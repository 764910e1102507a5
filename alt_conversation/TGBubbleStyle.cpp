/*
 * Supplies the colours, fonts and pictures that bubble layouts ask for. Fonts and colours are
 * worked out on each call, while every picture getter goes through bubble(), which loads the whole
 * set on its first call and then hands out shared pointers to the same images. The pictures are
 * const and never replaced, so later calls need no lock.
 */
#include "alt_conversation/TGBubbleStyle.h"

#include <array>
#include <mutex>
#include <string>

#include "core/MyUtils.h"
#include "platform/ui/text_size_setting.h"
#include "shell/ImageResources.h"

namespace tandivo {
namespace {

using platform::ui::Color;
using platform::ui::Font;

// Each value is an index into both pictures and names inside bubble(), so the order here must
// match the order of the file names there. A mismatch still compiles and just shows the wrong
// picture. The count stays last because it sizes both arrays.
enum BubblePicture : size_t {
    kOutgoingFull,
    kOutgoingFullHL,
    kOutgoingPartial,
    kOutgoingPartialHL,
    kIncomingFull,
    kIncomingFullHL,
    kIncomingPartial,
    kIncomingPartialHL,
    kBubblePictureCount
};

// The drawings are 40 x 40 with rounded corners of 16; the middle point stretches.
constexpr int kBubbleCap = 19;

TGBubbleStyle::Picture bubble(BubblePicture which) {
    static std::once_flag once;
    static std::array<TGBubbleStyle::Picture, kBubblePictureCount> pictures;
    // Callers arriving during the first load wait here until all eight entries are filled, so none
    // can read a half-built array.
    std::call_once(once, [] {
        static constexpr std::array<const char*, kBubblePictureCount> names = {
            "TGBubbleOutgoingFull.png",  "TGBubbleOutgoingFullHL.png",  "TGBubbleOutgoingPartial.png",
            "TGBubbleOutgoingPartialHL.png", "TGBubbleIncomingFull.png", "TGBubbleIncomingFullHL.png",
            "TGBubbleIncomingPartial.png",   "TGBubbleIncomingPartialHL.png"};
        for (size_t i = 0; i < kBubblePictureCount; ++i) {
            pictures[i] = std::make_shared<const platform::ui::StretchableImage>(
                platform::ui::StretchableImage::withCaps(ImageResources::imageNamed(names[i]), kBubbleCap, kBubbleCap));
        }
    });
    return pictures[which];
}

}  // namespace

Font TGBubbleStyle::textFont() { return platform::ui::TextSizeSetting::preferredBodyFont(); }
Color TGBubbleStyle::textColor() { return Color::black(); }
// Channels run from 0 to 1; the .0 matters, since 75 / 255 in whole numbers would be 0.
Color TGBubbleStyle::linkColor() { return {0, 75 / 255.0, 173 / 255.0, 1}; }
Color TGBubbleStyle::linkBackgroundColor() { return {191 / 255.0, 223 / 255.0, 254 / 255.0, 1}; }
Font TGBubbleStyle::timeFont() { return Font::italicSystem(12); }
Color TGBubbleStyle::outgoingTimeColor() { return {59 / 255.0, 171 / 255.0, 61 / 255.0, 1}; }
Color TGBubbleStyle::incomingTimeColor() { return Color::lightGray(); }
Font TGBubbleStyle::usernameFont() { return Font::boldSystem(16); }
Color TGBubbleStyle::usernameColor() { return MyUtils::colorFromHexString("#74BD91"); }

TGBubbleStyle::Picture TGBubbleStyle::fullOutgoingBubbleImage() { return bubble(kOutgoingFull); }
TGBubbleStyle::Picture TGBubbleStyle::highlightFullOutgoingBubbleImage() { return bubble(kOutgoingFullHL); }
TGBubbleStyle::Picture TGBubbleStyle::partialOutgoingBubbleImage() { return bubble(kOutgoingPartial); }
TGBubbleStyle::Picture TGBubbleStyle::highlightPartialOutgoingBubbleImage() { return bubble(kOutgoingPartialHL); }
TGBubbleStyle::Picture TGBubbleStyle::fullIncomingBubbleImage() { return bubble(kIncomingFull); }
TGBubbleStyle::Picture TGBubbleStyle::highlightFullIncomingBubbleImage() { return bubble(kIncomingFullHL); }
TGBubbleStyle::Picture TGBubbleStyle::partialIncomingBubbleImage() { return bubble(kIncomingPartial); }
TGBubbleStyle::Picture TGBubbleStyle::highlightPartialIncomingBubbleImage() { return bubble(kIncomingPartialHL); }

}  // namespace tandivo
