/*
 * Encodes a picture as JPEG, moves the bytes into a local MyTD_Image and has that show itself from
 * the presenter.
 */
#include "shell/PictureInViewer.h"

#include <string>

#include "messaging_ui/MyTD_Image.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"

namespace tandivo {

namespace {
constexpr double kJpegQuality = 0.8;
}  // namespace

void showPictureInViewer(const platform::media::Image& image, platform::ui::ViewController& presenter,
                         std::string_view who) {
    platform::assertMainQueue("showPictureInViewer");
    auto jpeg = image.encodeJpeg(kJpegQuality);
    // The value is moved out only past this check; on failure the error is read for the log
    // instead.
    if (!jpeg.ok()) {
        platform::systemLog(std::string(who) + ": the picture could not be encoded: " + jpeg.error->text());
        return;
    }
    MyTD_Image picture;
    picture.setFromData(std::move(*jpeg.value));
    picture.showImage(presenter);
}

}  // namespace tandivo
