#pragma once
// Avatars and group photos: in memory and as PNG files in Documents/profileImageCache, keyed by their
// address (urlAsKey), with sized and circled variants stored once under sized keys, and at most one
// download per address. The engine's instance is ChatManager::imageCache. Used on the Device's main queue;
// downloads decode and write files off it and change the maps back on it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/image.h"
#include "platform/net/url_task.h"

namespace tandivo::chat {

class ChatDiskImageCache {
public:
    using ImagePtr = std::shared_ptr<const platform::media::Image>;
    // The address asked for and its picture, or nothing.
    using Handler = std::function<void(const std::string& address, ImagePtr image)>;

    ChatDiskImageCache();

    const std::string cacheFolder = "profileImageCache";

    // The cached picture of address (its size × size variant, circled when circle, for a size above 0)
    // goes to handler at once, and nothing is answered. Otherwise, while address is downloading, handler
    // gets nothing at once (the running download answers only its own caller). Otherwise the download
    // starts and is answered: handler later gets the picture (stored with its variant) or nothing when the
    // download fails or does not decode.
    std::optional<platform::net::UrlTask> getImage(const std::string& address, int64_t size, bool circle, Handler handler);
    std::optional<platform::net::UrlTask> getImage(const std::string& address, Handler handler) {
        return getImage(address, 0, false, std::move(handler));
    }
    // Whether a download of address is running: an answer of nothing then meant "later", not "failed".
    bool isDownloading(const std::string& address) const { return state_->tasks.contains(address); }

    // From memory, else from its file (then kept in memory); a missing variant is made from the full-size
    // file, stored and answered. Nothing when neither file exists.
    ImagePtr getCachedImage(const std::string& key) { return getCachedImage(key, 0, false); }
    ImagePtr getCachedImage(const std::string& key, int64_t size, bool circle);

    // Memory and file; memory only. Keys that cannot name a file ("", ".", "..") are not cached.
    void addImageToCache(ImagePtr image, const std::string& key);
    void addImageToMemoryCache(ImagePtr image, const std::string& key);

    // The address's path components, unescaped, joined with "_", every "/" then made "_"; the query is not
    // part of it. A key over 200 characters becomes its first 100 followed by "_" and its SHA-256, so it
    // still names a file and still begins with its profile's prefix.
    static std::string urlAsKey(const std::string& address);
    // "<key>_sized_<size>.png".
    static std::string sizedKey(const std::string& key, int64_t size);

    // The profile's cached pictures (memory and files, every variant) replaced by image under the keys of
    // its photo and thumbnail addresses.
    void updateProfile(const std::string& profileId, ImagePtr image);
    // Every file (or memory entry) whose key begins with the key of the profile's base address; as the
    // match is by prefix, profile "ab" also takes "abc"'s.
    void deleteFilesFromDiskCacheOfProfile(const std::string& profileId);
    void deleteObjectsFromMemoryCacheOfProfile(const std::string& profileId);
    // An empty prefix deletes nothing.
    void deleteFilesFromCacheStartingWith(const std::string& prefix);
    void deleteObjectsFromMemoryStartingWith(const std::string& prefix);
    void deleteImageFromCacheWithKey(const std::string& key);

    // Documents/<folderName>/<fileName> decoded, or nothing (missing, undecodable, or a name that is not
    // one plain path component).
    static ImagePtr loadImage(const std::string& fileName, const std::string& folderName);
    static void deleteFileWithName(const std::string& fileName, const std::string& folderName);

private:
    // Shared with the running downloads, which may end after the cache is gone.
    struct State {
        std::map<std::string, ImagePtr> memoryObjects;
        std::map<std::string, platform::net::UrlTask> tasks;
    };
    // The files a finished download leaves: the full-size picture and, for a size above 0, its variant
    // (answered). Runs off the main queue.
    static ImagePtr storeDownload(const ImagePtr& full, const std::string& key, int64_t size, bool circle,
                                  const std::string& folder);
    static ImagePtr makeVariant(const platform::media::Image& image, int64_t size, bool circle);

    std::shared_ptr<State> state_;
};

}  // namespace tandivo::chat
