#pragma once
// The attach choices the conversation screens share: a sheet of picture, shot, video, recording and
// document, each pushing the media picker in message mode, whose chosen record comes back on the main
// queue while the screen lives. No state; main queue only.
#include <functional>
#include <memory>
#include <string>

#include "core/MyTD_Media.h"

namespace platform::ui {
class ViewController;
}

namespace tandivo {

class MediaAttachSheet {
public:
    using Picked = std::function<void(const MyTD_Media& media)>;

    MediaAttachSheet() = delete;
    // openAttachOption: presented by the screen's navigation stack, pointing at the screen's view on a tablet.
    static void openAttachOption(const std::shared_ptr<platform::ui::ViewController>& screen, Picked picked);
    // The same sheet offering only the picture library (the screens that send pictures alone).
    static void openImageOption(const std::shared_ptr<platform::ui::ViewController>& screen, Picked picked);
    // openMediaPicker:withCamera: the picker of mediaType pushed with the tab bar hidden.
    static void openMediaPicker(const std::shared_ptr<platform::ui::ViewController>& screen, const std::string& mediaType,
                                bool camera, Picked picked);
};

}  // namespace tandivo
