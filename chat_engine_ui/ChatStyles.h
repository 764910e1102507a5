#pragma once
// The one place of the message balloons' colours and font. One per Device, made on first use
// (sharedInstance) and kept for the Device's life; main queue only.
#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace tandivo::chat {

class ChatStyles {
public:
    static ChatStyles& sharedInstance();

    platform::ui::Color ballonLeftBackgroundColor{0.945, 0.945, 0.945, 1};
    platform::ui::Color ballonLeftTextColor = platform::ui::Color::black();
    platform::ui::Color ballonRightBackgroundColor{0.207, 0.525, 0.968, 1};
    platform::ui::Color ballonRightTextColor = platform::ui::Color::white();
    // The toolkit draws every text in its one family; the size is the balloons' own.
    platform::ui::Font ballonFont = platform::ui::Font::system(20);
};

}  // namespace tandivo::chat
