#include "chat_engine/ChatImageDownloadManager.h"

#include <filesystem>

#include "chat_engine/ChatImageFetch.h"
#include "chat_engine/ChatMessage.h"
#include "chat_engine/ChatTrace.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/net/url_address.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// Writes the picture as PNG at path, making its folder; a failure is logged and the picture still shown.
void savePng(const platform::media::Image& image, const std::filesystem::path& path) {
    chatTrace(platform::format("Saving image to: %@", {path.string()}));
    auto png = image.encodePng();
    platform::OptionalError error = png.error;
    if (!error) error = platform::ensureFolder(path.parent_path());
    if (!error) error = platform::writeFileAtomically(path, *png.value, 0600, platform::Durability::Process);
    if (error) platform::systemLog(platform::format("%@: Error saving image: %@", {"ChatImageDownloadManager", error->text()}));
}

}  // namespace

ChatImageDownloadManager::ChatImageDownloadManager() : tasks_(std::make_shared<Tasks>()) {}

void ChatImageDownloadManager::downloadImage(const ChatMessage& message, platform::ui::IndexPath indexPath, Handler handler) {
    platform::assertMainQueue("ChatImageDownloadManager::downloadImage");
    const std::string messageId = message.messageId.value_or("");
    const std::string address = message.imageURL().value_or("");
    if (tasks_->contains(messageId)) {
        chatTrace(platform::format("Image %@ already downloading (messageId: %@).", {address, messageId}));
        return;
    }
    chatTrace(platform::format("Downloading image. URL: %@", {address}));
    if (!platform::net::UrlAddress::parse(address)) {
        platform::systemLog("ERROR - Can't download image, URL is null");
        return;
    }
    auto finish = [weak = std::weak_ptr<Tasks>(tasks_), messageId, indexPath, handler = std::move(handler)](
                      ImagePtr image, platform::OptionalError error) {
        if (auto tasks = weak.lock()) tasks->erase(messageId);
        if (error) platform::systemLog("Image download failed: " + error->text());
        if (handler) handler(indexPath, std::move(image), error);
    };
    auto path = message.imagePathFromMediaFolder();
    if (!path.ok()) {
        // Nothing can be kept for it: answered as a failed download, so the row does not wait forever.
        (*tasks_)[messageId] = platform::net::UrlTask();
        platform::Device::current().mainQueue().async([finish, error = *path.error] { finish(nullptr, error); });
        return;
    }
    (*tasks_)[messageId] = ChatImageFetch::start(
        address, [address, file = *path.value, finish](platform::Result<platform::media::Image> image) -> platform::Task {
            chatTrace(platform::format("Image downloaded: %@", {address}));
            if (!image.ok()) return [finish, error = *image.error] { finish(nullptr, error); };
            auto picture = std::make_shared<const platform::media::Image>(std::move(*image.value));
            savePng(*picture, file);
            return [finish, picture] { finish(picture, std::nullopt); };
        });
}

}  // namespace tandivo::chat
