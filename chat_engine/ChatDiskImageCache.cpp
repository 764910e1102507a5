/*
 * Fetches pictures by address and keeps them in two layers, a memory map and files in cacheFolder,
 * both under a key made from the address's path. A request goes through getCachedImage first,
 * memory before disk, and starts a download when neither has the picture; storeDownload then
 * writes the files and the completion fills the memory map. Scaled variants get a key that begins
 * with the full picture's, so removal by prefix takes both. The memory map and the running
 * downloads sit in one shared State, and the methods that touch it assert the main queue.
 */
#include "chat_engine/ChatDiskImageCache.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "chat_engine/ChatImageFetch.h"
#include "chat_engine/ChatImageUtil.h"
#include "chat_engine/ChatManager.h"
#include "chat_engine/ChatTrace.h"
#include "chat_engine/ChatUtil.h"
#include "platform/foundation/files.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/net/percent_escape.h"
#include "platform/net/url_address.h"
#include "platform/runtime/device.h"

namespace tandivo::chat {
namespace {

// In bytes. A key of 200 still leaves room for sizedKey's suffix within the usual 255-byte limit
// on file names: size 120 adds 14 bytes, making 214.
constexpr size_t kMaxKeyLength = 200;
// The readable start kept of a longer key, so that removal by prefix still finds it as long as the
// prefix is no longer than this.
constexpr size_t kHashedKeyPrefix = 100;

// Keys are file names: one that cannot be one would share a file, or a memory entry, with other addresses.
bool cacheable(const std::string& key) { return platform::isPlainPathComponent(key); }

// The profile's prefix, or nothing without a profile address.
std::optional<std::string> profilePrefix(const std::string& profileId) {
    auto base = ChatManager::profileBaseURL(profileId);
    if (!base) {
        platform::systemLog(platform::format("No profile address for %@: no cached files to find", {profileId}));
        return std::nullopt;
    }
    return ChatDiskImageCache::urlAsKey(*base);
}

}  // namespace

// State is held by shared_ptr so that a download's completion can keep a weak reference to it and
// outlive the cache.
ChatDiskImageCache::ChatDiskImageCache() : state_(std::make_shared<State>()) {}

std::string ChatDiskImageCache::urlAsKey(const std::string& address) {
    std::string_view path = address;
    path = path.substr(0, path.find_first_of("?#"));
    if (const size_t scheme = path.find("://"); scheme != std::string_view::npos) {
        path.remove_prefix(scheme + 3);
        const size_t slash = path.find('/');
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
    }
    std::vector<std::string> components;
    if (!path.empty() && path.front() == '/') components.emplace_back("/");
    size_t start = 0;
    // Runs of slashes and a trailing slash give empty pieces, which are skipped. The last piece
    // ends at path.size(), so start then passes the end and the loop stops.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start) {
            const std::string_view raw = path.substr(start, end - start);
            // A piece that does not unescape goes in as it stands.
            components.push_back(platform::percentUnescape(raw).value_or(std::string(raw)));
        }
        start = end + 1;
    }
    std::string key;
    for (const auto& component : components) {
        if (!key.empty()) key += '_';
        key += component;
    }
    // Comes after unescaping because a "%2F" in a component has by now become a slash, as has the
    // leading "/" component; either would otherwise split the file name.
    std::replace(key.begin(), key.end(), '/', '_');
    // The hash covers the whole key before it is cut, so two long keys with the same first 100
    // bytes stay apart. The result is 100 + 1 + 64 = 165 bytes.
    if (key.size() > kMaxKeyLength) key = key.substr(0, kHashedKeyPrefix) + "_" + platform::media::crypto::sha256Hex(key);
    return key;
}

// The suffix goes at the end so that the result still starts with key: "__a.png" at 120 becomes
// "__a.png_sized_120.png".
std::string ChatDiskImageCache::sizedKey(const std::string& key, int64_t size) {
    return platform::format("%@_sized_%ld.png", {key, size});
}

// Answers through handler before returning, and returns no task, when the picture is cached,
// already downloading or has an unusable address. Otherwise the task is returned and handler is
// called by the completion, with null when the download fails.
std::optional<platform::net::UrlTask> ChatDiskImageCache::getImage(const std::string& address, int64_t size, bool circle,
                                                                   Handler handler) {
    platform::assertMainQueue("ChatDiskImageCache::getImage");
    // Holds handler by reference, so it must not be called once handler has been moved into the
    // download's closure below.
    const auto answer = [&handler, &address](ImagePtr image) {
        if (handler) handler(address, std::move(image));
    };
    const std::string key = urlAsKey(address);
    if (auto cached = getCachedImage(key, size, circle)) {
        answer(std::move(cached));
        return std::nullopt;
    }
    // A second request for an address in flight does not join the first: its handler gets null at
    // once and is not called again.
    if (state_->tasks.contains(address)) {
        chatTrace(platform::format("Image %@ already downloading.", {address}));
        answer(nullptr);
        return std::nullopt;
    }
    chatTrace(platform::format("Downloading image. URL: %@", {address}));
    if (!platform::net::UrlAddress::parse(address)) {
        platform::systemLog("ERROR - Can't download image, URL is null");
        answer(nullptr);
        return std::nullopt;
    }
    // The work has two stages. This closure uses just its own copies and static helpers, so it
    // needs neither the cache object nor State; the closure it returns is the part that changes
    // State.
    auto task = ChatImageFetch::start(
        address, [weak = std::weak_ptr<State>(state_), address, key, size, circle, folder = cacheFolder,
                  handler = std::move(handler)](platform::Result<platform::media::Image> image) -> platform::Task {
            chatTrace(platform::format("Image downloaded: %@", {address}));
            ImagePtr full;
            ImagePtr shown;
            if (image.ok()) {
                full = std::make_shared<const platform::media::Image>(std::move(*image.value));
                shown = storeDownload(full, key, size, circle, folder);
            } else {
                platform::systemLog(platform::format("ERRORR: %@ > %@", {address, image.error->text()}));
            }
            return [weak, address, key, size, full, shown, handler] {
                // When the cache is gone nothing is kept, but handler still gets the picture. The
                // address is erased after a failure too, or later requests would be taken for a
                // running download.
                if (auto state = weak.lock()) {
                    state->tasks.erase(address);
                    if (full && cacheable(key)) {
                        state->memoryObjects[key] = full;
                        if (size > 0 && shown) state->memoryObjects[sizedKey(key, size)] = shown;
                    }
                }
                if (handler) handler(address, shown);
            };
        });
    // Entered after start returns, so this relies on the completion not running inside start; the
    // erase would otherwise come first and leave the entry behind.
    state_->tasks[address] = task;
    return task;
}

ChatDiskImageCache::ImagePtr ChatDiskImageCache::storeDownload(const ImagePtr& full, const std::string& key, int64_t size,
                                                               bool circle, const std::string& folder) {
    // Without a usable key the picture is made and shown but stored nowhere, so the next request
    // downloads it again.
    if (!cacheable(key)) return size > 0 ? makeVariant(*full, size, circle) : full;
    // A save that fails is logged where it fails; the picture is shown all the same and fetched again later.
    (void)ChatImageUtil::saveImageAsPNG(*full, key, folder);
    if (size <= 0) return full;
    auto variant = makeVariant(*full, size, circle);
    if (variant) (void)ChatImageUtil::saveImageAsPNG(*variant, sizedKey(key, size), folder);
    return variant;
}

// Scales to a square of size by size and cuts the circle from the scaled picture. Null, logged,
// when either step fails.
ChatDiskImageCache::ImagePtr ChatDiskImageCache::makeVariant(const platform::media::Image& image, int64_t size, bool circle) {
    const float side = static_cast<float>(size);
    auto scaled = ChatImageUtil::scaleImage(image, {side, side});
    if (scaled.ok() && circle) scaled = ChatImageUtil::circleImage(*scaled.value);
    if (!scaled.ok()) {
        platform::systemLog("No avatar variant: " + scaled.error->text());
        return nullptr;
    }
    return std::make_shared<const platform::media::Image>(std::move(*scaled.value));
}

ChatDiskImageCache::ImagePtr ChatDiskImageCache::getCachedImage(const std::string& key, int64_t size, bool circle) {
    platform::assertMainQueue("ChatDiskImageCache::getCachedImage");
    if (!cacheable(key)) return nullptr;
    const std::string lookup = size == 0 ? key : sizedKey(key, size);
    if (auto found = state_->memoryObjects.find(lookup); found != state_->memoryObjects.end()) return found->second;
    // With size 0 lookup is already the full picture's key, so a miss ends here; going on would
    // read the same file again.
    if (auto stored = loadImage(lookup, cacheFolder); stored || size == 0) {
        if (stored) state_->memoryObjects[lookup] = stored;
        return stored;
    }
    // The variant is missing but the full file may be there: building from it saves a download,
    // and addImageToCache keeps the result in both layers for next time.
    auto full = loadImage(key, cacheFolder);
    if (!full) return nullptr;
    auto variant = makeVariant(*full, size, circle);
    if (variant) addImageToCache(variant, lookup);
    return variant;
}

void ChatDiskImageCache::addImageToCache(ImagePtr image, const std::string& key) {
    chatTrace(platform::format("adding for key: %@", {key}));
    if (!image || !cacheable(key)) return;
    // The pointer is copied, not moved, since the save below still reads the picture.
    addImageToMemoryCache(image, key);
    (void)ChatImageUtil::saveImageAsPNG(*image, key, cacheFolder);  // a failure is logged there; memory holds it
}

void ChatDiskImageCache::addImageToMemoryCache(ImagePtr image, const std::string& key) {
    platform::assertMainQueue("ChatDiskImageCache::addImageToMemoryCache");
    chatTrace(platform::format("adding to memory for key: %@", {key}));
    if (!image || !cacheable(key)) return;
    state_->memoryObjects[key] = std::move(image);
}

// Removal goes first: new entries whose keys start with the profile's prefix would otherwise be
// deleted again. The same picture goes in under both addresses, unscaled; a null image leaves just
// the removal.
void ChatDiskImageCache::updateProfile(const std::string& profileId, ImagePtr image) {
    deleteObjectsFromMemoryCacheOfProfile(profileId);
    deleteFilesFromDiskCacheOfProfile(profileId);
    for (const auto& address : {ChatManager::profileImageURLOf(profileId), ChatManager::profileThumbImageURLOf(profileId)}) {
        if (address) addImageToCache(image, urlAsKey(*address));
    }
}

void ChatDiskImageCache::deleteFilesFromDiskCacheOfProfile(const std::string& profileId) {
    if (auto prefix = profilePrefix(profileId)) deleteFilesFromCacheStartingWith(*prefix);
}

void ChatDiskImageCache::deleteObjectsFromMemoryCacheOfProfile(const std::string& profileId) {
    if (auto prefix = profilePrefix(profileId)) deleteObjectsFromMemoryStartingWith(*prefix);
}

void ChatDiskImageCache::deleteFilesFromCacheStartingWith(const std::string& prefix) {
    auto folder = ChatUtil::absoluteFolderPath(cacheFolder);
    // Each name starts with an empty prefix, so without this check one would empty the whole
    // folder.
    if (prefix.empty() || !folder.ok()) return;
    chatTrace(platform::format("deleting files at folder path: %@ starting with: %@", {folder.value->string(), prefix}));
    std::error_code error;
    // Paths are collected first because it is unspecified whether a directory iterator notices
    // files removed while it runs.
    std::vector<std::filesystem::path> doomed;
    for (const auto& entry : std::filesystem::directory_iterator(*folder.value, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix)) continue;
        chatTrace(platform::format("Inizia con partial_key: %@", {prefix}));
        chatTrace(platform::format("file_path to delete: %@", {entry.path().string()}));
        doomed.push_back(entry.path());
    }
    for (const auto& path : doomed) {
        // remove answers false without an error for a file that is already gone, which is not
        // worth logging.
        if (!std::filesystem::remove(path, error) && error) {
            platform::systemLog(platform::format("Error removing file in cache path? (%@) - %@", {path.string(), error.message()}));
        }
    }
}

void ChatDiskImageCache::deleteObjectsFromMemoryStartingWith(const std::string& prefix) {
    platform::assertMainQueue("ChatDiskImageCache::deleteObjectsFromMemoryStartingWith");
    std::erase_if(state_->memoryObjects, [&prefix](const auto& entry) { return entry.first.starts_with(prefix); });
}

// Takes the exact key alone; sized variants have keys of their own and stay.
void ChatDiskImageCache::deleteImageFromCacheWithKey(const std::string& key) {
    platform::assertMainQueue("ChatDiskImageCache::deleteImageFromCacheWithKey");
    state_->memoryObjects.erase(key);
    deleteFileWithName(key, cacheFolder);
}

// Null when the folder, name, file or decoding fails. A file that does not decode is left in
// place; getImage treats it as a miss, and a successful download is saved under the same name.
ChatDiskImageCache::ImagePtr ChatDiskImageCache::loadImage(const std::string& fileName, const std::string& folderName) {
    auto folder = ChatUtil::absoluteFolderPath(folderName);
    if (!folder.ok() || !platform::isPlainPathComponent(fileName)) return nullptr;
    auto contents = platform::readFile(*folder.value / fileName);
    if (!contents) return nullptr;
    auto image = platform::media::Image::decode(*contents);
    if (!image.ok()) {
        platform::systemLog(platform::format("Cached image %@ does not decode: %@", {fileName, image.error->text()}));
        return nullptr;
    }
    return std::make_shared<const platform::media::Image>(std::move(*image.value));
}

void ChatDiskImageCache::deleteFileWithName(const std::string& fileName, const std::string& folderName) {
    auto folder = ChatUtil::absoluteFolderPath(folderName);
    if (!folder.ok() || !platform::isPlainPathComponent(fileName)) return;
    const auto path = *folder.value / fileName;
    chatTrace(platform::format("Image path: %@", {path.string()}));
    std::error_code error;
    if (!std::filesystem::remove(path, error) && error) {
        platform::systemLog(platform::format("Error removing image to cache path? (%@) - %@", {path.string(), error.message()}));
    }
    std::error_code exists;
    platform::systemLog(std::filesystem::exists(path, exists) ? "Error deleting image." : "Image deleted.");
}

}  // namespace tandivo::chat
