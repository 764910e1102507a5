/*
 * Reacts to a stored or deleted profile photo by writing or deleting the JPEG beside it. A stored
 * photo passes through size check, download, decoding, turning upright, scaling and encoding; a
 * step that fails logs its reason and ends the work, so nothing is stored from a partial result.
 */
#include "platform/chat_backend/chat_profile_thumbnails.h"

#include <algorithm>
#include <string>

#include "platform/chat_backend/chat_backend_log.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/rules/rules.h"
#include "platform/cloud/storage/server.h"
#include "platform/media/image.h"
#include "platform/runtime/world.h"

namespace platform::chat_backend {
namespace {

constexpr double kThumbnailQuality = 0.8;

// profiles/<id>/ when path is profiles/<id>/<file>; "" for anything else.
std::string profileFolder(const std::string& path, const std::string& file) {
    const auto keys = cloud::RuleSet::splitPath(path);
    // Exactly three keys: profiles/u1/photo.jpg gives "profiles/u1/", while
    // profiles/u1/old/photo.jpg has four and gives "".
    if (keys.size() != 3 || keys[0] != ChatProfileThumbnails::kFolder || keys[2] != file) return "";
    return keys[0] + "/" + keys[1] + "/";
}

}  // namespace

void ChatProfileThumbnails::changed(const cloud::StorageChange& change) {
    const std::string folder = profileFolder(change.metadata.path, kPhoto);
    // The thumbnail's own file name differs from kPhoto, so storing or deleting it ends here and
    // cannot start another round.
    if (folder.empty()) return;
    auto& storage = world_.shared<cloud::StorageServer>();
    const std::string thumbnail = folder + kThumbnail;
    if (change.kind == cloud::StorageChange::Kind::Deleted) {
        auto error = storage.deleteFile(thumbnail);
        // A photo that never got a thumbnail leaves nothing to delete, so ObjectNotFound is no
        // failure worth a log line.
        if (error && error->code != static_cast<int64_t>(cloud::StorageError::ObjectNotFound)) {
            backendLog(thumbnail + " stays: " + error->description);
        }
        return;
    }
    // Checked on the metadata, before the bytes are fetched and decoded; a photo of exactly
    // 10485760 bytes still passes.
    if (change.metadata.size > static_cast<int64_t>(kMaxPhotoBytes)) {
        backendLog(change.metadata.path + " is too large for a thumbnail");
        return;
    }
    // The photo's own download address, read as any reader would: the storage keeps no other way in.
    const auto address = storage.downloadAddress(change.metadata.path, "");
    if (!address.ok()) {
        backendLog(change.metadata.path + " cannot be read: " + address.error->description);
        return;
    }
    const net::UrlHandlerReply reply = storage.serve({.url = *address.value});
    if (reply.status != 200) {
        backendLog(change.metadata.path + " cannot be read: status " + std::to_string(reply.status));
        return;
    }
    auto image = media::Image::decode(reply.body);
    if (!image.ok()) {
        backendLog(change.metadata.path + " gets no thumbnail: " + image.error->description);
        return;
    }
    media::Image upright = image.value->upright();
    // Only shrinks: with a longer side of 200 the picture keeps its size, with 201 it is scaled. A
    // small photo is still encoded again as JPEG below.
    if (std::max(upright.width(), upright.height()) > kThumbnailSide) {
        auto scaled = upright.scaledToMaxSide(kThumbnailSide);
        if (!scaled.ok()) return backendLog(change.metadata.path + " gets no thumbnail: " + scaled.error->description);
        upright = std::move(*scaled.value);
    }
    auto encoded = upright.encodeJpeg(kThumbnailQuality);
    if (!encoded.ok()) return backendLog(change.metadata.path + " gets no thumbnail: " + encoded.error->description);
    auto stored = storage.storeFile(thumbnail, *encoded.value, "image/jpeg");
    if (!stored.ok()) backendLog(thumbnail + " was not stored: " + stored.error->description);
}

}  // namespace platform::chat_backend
