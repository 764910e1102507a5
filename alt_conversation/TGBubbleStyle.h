#pragma once
// The look shared by the text and image bubbles: fonts, colours and bubble pictures. Pictures and fixed
// fonts are made once per process under a once-only guard and shared by every layout, so any queue may ask
// (layouts are built on the screen's layout queue).
#include <memory>

#include "platform/ui/color.h"
#include "platform/ui/font.h"
#include "platform/ui/stretchable_image.h"

namespace tandivo {

class TGBubbleStyle {
public:
    TGBubbleStyle() = delete;

    // Follows the member's text size.
    static platform::ui::Font textFont();
    static platform::ui::Color textColor();
    static platform::ui::Color linkColor();
    static platform::ui::Color linkBackgroundColor();
    static platform::ui::Font timeFont();
    static platform::ui::Color outgoingTimeColor();
    static platform::ui::Color incomingTimeColor();
    static platform::ui::Font usernameFont();
    static platform::ui::Color usernameColor();

    using Picture = std::shared_ptr<const platform::ui::StretchableImage>;
    static Picture fullOutgoingBubbleImage();
    static Picture highlightFullOutgoingBubbleImage();
    static Picture partialOutgoingBubbleImage();
    static Picture highlightPartialOutgoingBubbleImage();
    static Picture fullIncomingBubbleImage();
    static Picture highlightFullIncomingBubbleImage();
    static Picture partialIncomingBubbleImage();
    static Picture highlightPartialIncomingBubbleImage();
};

}  // namespace tandivo
