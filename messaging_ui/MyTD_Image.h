#pragma once
// The holder of a picture to look at: keeps the encoded bytes a caller gives it and presents the zoomable
// image viewer for them. Made and dropped by its caller (the viewer keeps what it needs); show from the
// main queue.
#include <optional>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class MyTD_Image {
public:
    void setFromData(platform::Bytes bytes) { data = std::move(bytes); }
    const std::optional<platform::Bytes>& getData() const { return data; }
    // The picture decoded from the bytes; none without bytes or when they are no picture.
    std::optional<platform::media::Image> getImage() const;

    // With bytes, and a presenter inside a navigation stack: MyImageViewController (the picture, or its
    // placeholder when the bytes do not decode) at the root of a new stack, presented animated from the
    // presenter's stack. Otherwise nothing is shown.
    void showImage(platform::ui::ViewController& presenter) const;

    std::optional<platform::Bytes> data;
};

}  // namespace tandivo
