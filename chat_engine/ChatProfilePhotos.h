#pragma once
// Uploading and deleting profile photos (a profile is a user or a group): the signed-in user changes only
// their own photo and the photos of groups they own; the storage rules refuse the same. Stateless; called
// on the Device's main queue through ChatManager; completions run on the main queue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace platform::media {
class Image;
}

namespace tandivo::chat {

class ChatProfilePhotos {
public:
    using UploadCompletion = std::function<void(const std::optional<std::string>& address, const platform::OptionalError& error)>;
    using Progress = std::function<void(int64_t sent, int64_t total)>;
    using Completion = std::function<void(const platform::OptionalError& error)>;

    // JPEG at quality 0.9 to profiles/<id>/photo.jpg as "image/jpg"; answers the built photo address
    // (ChatManager::profileImageURLOf), not one asked of storage. PermissionDenied, with nothing uploaded,
    // for another user's id or a group the signed-in user does not own (or cannot read).
    static void upload(const platform::media::Image& image, const std::string& profileId, UploadCompletion completion,
                       Progress progress);
    // The signed-in user's own photo: the cached files of the profile, then the backend's delete request.
    // Any other profile id answers PermissionDenied, sends nothing and keeps the files.
    static void remove(const std::string& profileId, Completion completion);
};

}  // namespace tandivo::chat
