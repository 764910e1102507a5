#pragma once
// One picture for the photo viewer: the image itself, or its encoded data, or a placeholder to show when
// neither gives a picture, with up to three captions. Plain value.
#include <optional>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "platform/ui/styled_text.h"

namespace platform::ui {

struct PhotoItem {
    std::optional<media::Image> image;
    std::optional<Bytes> imageData;
    std::optional<media::Image> placeholder;
    std::optional<StyledText> title;
    std::optional<StyledText> summary;
    std::optional<StyledText> credit;
};

}  // namespace platform::ui
