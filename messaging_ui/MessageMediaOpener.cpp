/*
 * Fetches a tapped message's attachment and shows it in the viewer for its type. The type is
 * checked before anything appears; then the overlay goes up and the file is asked for. The answer
 * is posted to the main queue, where it opens the viewer, tells the caller and hides the overlay,
 * in that order.
 */
#include "messaging_ui/MessageMediaOpener.h"

#include "conversations/MyTD_Message.h"
#include "messaging_ui/MyTD_Document.h"
#include "messaging_ui/MyTD_Image.h"
#include "messaging_ui/MyTD_Video.h"
#include "platform/runtime/device.h"
#include "platform/ui/view_controller.h"
#include "shell/ScreenProgressOverlay.h"

namespace tandivo {

bool MessageMediaOpener::hasViewer(const std::string& fileType) {
    return fileType == "IMAGE" || fileType == "VIDEO" || fileType == "PDF" || fileType == "PPT" || fileType == "XLS" ||
           fileType == "OTHER";
}

// Types with a viewer that are neither picture nor video share the document holder; a type without
// a viewer matches no branch and shows nothing.
void MessageMediaOpener::showViewer(platform::ui::ViewController& screen, const std::string& fileType,
                                    platform::Bytes data) {
    if (fileType == "IMAGE") {
        MyTD_Image image;
        image.setFromData(std::move(data));
        image.showImage(screen);
    } else if (fileType == "VIDEO") {
        MyTD_Video video;
        video.setFromData(std::move(data));
        video.showVideo(screen);
    } else if (hasViewer(fileType)) {
        MyTD_Document document(fileType);
        document.setFromData(std::move(data));
        document.showDocument(screen);
    }
}

bool MessageMediaOpener::openMediaOnMessage(const std::shared_ptr<platform::ui::ViewController>& screen,
                                            ScreenProgressOverlay& overlay, const MyTD_Message& message, Opened opened) {
    platform::assertMainQueue("MessageMediaOpener::openMediaOnMessage");
    if (!screen || !hasViewer(message.media.file_type)) return false;
    overlay.showHUD(*screen->view());
    std::weak_ptr<platform::ui::ViewController> weak = screen;
    // The overlay is the screen's: it is touched only while the screen lives.
    auto answered = [weak, &overlay, message, opened = std::move(opened)](const std::optional<platform::Bytes>& data) {
        // shown keeps the screen alive to the end of the answer, so the overlay is still there to
        // hide even after opened has run.
        auto shown = weak.lock();
        if (!shown) return;
        if (data) {
            showViewer(*shown, message.media.file_type, *data);
            if (opened) opened(message);
        }
        overlay.hideHUD();
    };
    // A cached file answers inside the call; the viewer still opens on a later turn of the main queue.
    message.media.getDataMessageId(message.details.messageId,
                                   [answered](const std::optional<platform::Bytes>& data, const auto&) {
                                       platform::Device::current().mainQueue().async([answered, data] { answered(data); });
                                   });
    // True means the file was asked for, not that it was found or shown.
    return true;
}

}  // namespace tandivo
