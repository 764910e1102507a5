#pragma once
// What the conversation screen does when one of its media cells is tapped: the progress overlay over the
// screen, the attachment's file (cached, or downloaded into the cache), the viewer that fits its type,
// and then the screen's refresh of that message's cell. No state; main queue only.
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/bytes.h"

namespace platform::ui {
class ScreenProgressOverlay;
class ViewController;
}

namespace tandivo {

struct MyTD_Message;
using platform::ui::ScreenProgressOverlay;

class MessageMediaOpener {
public:
    using Opened = std::function<void(const MyTD_Message& message)>;

    // "IMAGE", "VIDEO", "PDF", "PPT", "XLS" and "OTHER" have a viewer.
    static bool hasViewer(const std::string& fileType);
    // The holder of the type with data, shown from screen: a picture, a video, or a document (only a "PDF"
    // shows anything).
    static void showViewer(platform::ui::ViewController& screen, const std::string& fileType, platform::Bytes data);
    // openMediaOnMessage: for a type with a viewer, shows overlay (the screen's own) over the screen and asks
    // for the file; when it comes, on the main queue and while the screen lives, shows the viewer and then
    // calls opened with the message (the screen's checkAndUpdateMessage). The overlay is hidden whatever the
    // answer; a file that cannot be had shows nothing else. Any other type: nothing at all, and false.
    static bool openMediaOnMessage(const std::shared_ptr<platform::ui::ViewController>& screen,
                                   ScreenProgressOverlay& overlay, const MyTD_Message& message, Opened opened);
};

}  // namespace tandivo
