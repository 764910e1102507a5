#pragma once
// Downloads the pictures of image messages, at most one per message id, and writes each as PNG into the
// message's media folder (Documents/chatConversationsMedia/<recipient>/media/<id>.png). Each conversation
// handler owns one. Used on the Device's main queue; decoding and writing run off it, and handlers are
// called back on it.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/error.h"
#include "platform/media/image.h"
#include "platform/net/url_task.h"
#include "platform/ui/index_path.h"

namespace tandivo::chat {

struct ChatMessage;

class ChatImageDownloadManager {
public:
    using ImagePtr = std::shared_ptr<const platform::media::Image>;
    // The row asked for, and the picture or the error that ended its download.
    using Handler = std::function<void(platform::ui::IndexPath indexPath, ImagePtr image, const platform::OptionalError& error)>;

    ChatImageDownloadManager();

    // Nothing happens while the message's picture is downloading, or when its address is not one. Otherwise
    // the download starts and handler is called once, later: with the picture once its file is written (a
    // write failure is only logged), or with the error (refused address, a status outside 2xx, a body over
    // the cap, data that is not PNG or JPEG, a message id or recipient that cannot name a file).
    void downloadImage(const ChatMessage& message, platform::ui::IndexPath indexPath, Handler handler);

private:
    // Shared with the running downloads, which may end after the manager is gone.
    using Tasks = std::map<std::string, platform::net::UrlTask>;
    std::shared_ptr<Tasks> tasks_;
};

}  // namespace tandivo::chat
