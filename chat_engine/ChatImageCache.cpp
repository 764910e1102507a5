#include "chat_engine/ChatImageCache.h"

#include <algorithm>

#include "platform/runtime/device.h"

namespace tandivo::chat {

ChatImageCache& ChatImageCache::getSharedInstance() { return platform::Device::current().shared<ChatImageCache>(); }

void ChatImageCache::addImage(std::shared_ptr<const platform::media::Image> image, const std::string& key) {
    platform::assertMainQueue("ChatImageCache::addImage");
    removeOldestImage();
    const int64_t now = platform::Device::current().nowMs();
    imageCache_[key] = Entry{ChatImageWrapper{now, now, std::move(image), key}, touch()};
}

std::optional<ChatImageWrapper> ChatImageCache::getImage(const std::string& key) {
    platform::assertMainQueue("ChatImageCache::getImage");
    auto found = imageCache_.find(key);
    if (found == imageCache_.end()) return std::nullopt;
    found->second.wrapper.lastReadTime = platform::Device::current().nowMs();
    found->second.readOrder = touch();
    return found->second.wrapper;
}

void ChatImageCache::removeOldestImage() {
    platform::assertMainQueue("ChatImageCache::removeOldestImage");
    if (imageCache_.empty() || static_cast<int64_t>(imageCache_.size()) < maxSize) return;
    const auto oldest = std::min_element(imageCache_.begin(), imageCache_.end(), [](const auto& a, const auto& b) {
        const Entry& x = a.second;
        const Entry& y = b.second;
        return x.wrapper.lastReadTime != y.wrapper.lastReadTime ? x.wrapper.lastReadTime < y.wrapper.lastReadTime
                                                                : x.readOrder < y.readOrder;
    });
    deleteImage(oldest->first);
}

void ChatImageCache::empty() {
    platform::assertMainQueue("ChatImageCache::empty");
    imageCache_.clear();
}

void ChatImageCache::deleteImage(const std::string& key) {
    platform::assertMainQueue("ChatImageCache::deleteImage");
    imageCache_.erase(key);
}

}  // namespace tandivo::chat
