#pragma once
// One picture handed to the photo viewer when an image message is tapped: the viewer's photo item,
// of which the message table fills the image (or the placeholder when the file holds no picture). Plain
// value.
#include "platform/ui/photo_item.h"

namespace tandivo::chat {

struct ChatPhotoItem : platform::ui::PhotoItem {};

}  // namespace tandivo::chat
