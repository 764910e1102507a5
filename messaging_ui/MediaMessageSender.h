#pragma once
// Sends a medium the picker returned into a conversation under the screen's progress overlay; a failed
// send shows the connection alert, a successful one tells the caller. The answer does nothing more once the
// screen is gone. No state; main queue only.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/bytes.h"

namespace platform::ui {
class ScreenProgressOverlay;
class ViewController;
}

namespace tandivo {

using platform::ui::ScreenProgressOverlay;
struct MyTD_Media;

class MediaMessageSender {
public:
    // What a media message carries; the caption is the message's text.
    struct MediaMessage {
        platform::Bytes data;
        platform::Bytes thumbnail;
        std::string fileType;
        std::string caption;
    };

    // Called on the main queue after a successful send while the screen lives.
    using Sent = std::function<void()>;

    MediaMessageSender() = delete;
    // The picker's record as a message; a missing field is empty.
    static MediaMessage fromMedia(const MyTD_Media& media);
    // sendMediaMessage:withThumbnail:withFileType:withCaption:
    static void sendMediaMessage(const std::shared_ptr<platform::ui::ViewController>& screen, ScreenProgressOverlay& overlay,
                                 const std::string& conversationId, MediaMessage message, Sent sent = {});
    // The attach choices over screen, the picked medium then sent as above while the screen lives. overlay
    // must be the screen's own: it is reached only through the living screen.
    static void attachAndSend(const std::shared_ptr<platform::ui::ViewController>& screen, ScreenProgressOverlay& overlay,
                              const std::string& conversationId, Sent sent = {});
};

}  // namespace tandivo
