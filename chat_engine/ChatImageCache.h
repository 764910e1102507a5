#pragma once
// The message images shown in conversations, in memory under their keys (a message id, or a sent
// photo's key): at most maxSize entries, the one read least recently evicted first. One per Device
// (getSharedInstance); used on the Device's main queue only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat_engine/ChatImageWrapper.h"

namespace tandivo::chat {

class ChatImageCache {
public:
    static ChatImageCache& getSharedInstance();

    // Evicts one entry first when the cache is full (also when key is already there), then stores a fresh
    // entry under key, read and created now.
    void addImage(std::shared_ptr<const platform::media::Image> image, const std::string& key);
    // The entry under key, marked read now; nothing when there is none.
    std::optional<ChatImageWrapper> getImage(const std::string& key);
    // When full: removes the entry read least recently (of equal times, the one read or added first).
    void removeOldestImage();
    void empty();
    void deleteImage(const std::string& key);

    const std::string cacheName = "defaultImageCache";
    int64_t maxSize = 50;

private:
    struct Entry {
        ChatImageWrapper wrapper;
        uint64_t readOrder = 0;  // orders reads that share one clock time
    };
    uint64_t touch() { return ++reads_; }

    std::map<std::string, Entry> imageCache_;
    uint64_t reads_ = 0;
};

}  // namespace tandivo::chat
