#pragma once
// Opens a picture the way the slide shows do: encoded as a JPEG of quality 0.8 into a MyTD_Image, whose
// full-screen image viewer the presenter's navigation stack presents. A picture that cannot be encoded
// opens nothing (logged). Main queue only.
#include <string_view>

#include "platform/media/image.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

// who names the caller in the log line of a failure.
void showPictureInViewer(const platform::media::Image& image, platform::ui::ViewController& presenter,
                         std::string_view who);

}  // namespace tandivo
