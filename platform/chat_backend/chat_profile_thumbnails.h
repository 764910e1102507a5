#pragma once
// Keeps "thumb_photo.jpg" beside every "photo.jpg" under profiles/<id>/: made when a photo is stored (at most
// kThumbnailSide pixels on its longer side), removed with it. A photo that does not decode, or is larger than
// kMaxPhotoBytes, gets no thumbnail, only a log line. Owned by the ChatBackendService; called on its file
// observer queue one change at a time.
#include <cstddef>

#include "platform/cloud/storage/change.h"

namespace platform {
class World;
}

namespace platform::chat_backend {

class ChatProfileThumbnails {
public:
    static constexpr int kThumbnailSide = 200;
    static constexpr size_t kMaxPhotoBytes = 10 * 1024 * 1024;
    static constexpr const char* kFolder = "profiles";
    static constexpr const char* kPhoto = "photo.jpg";
    static constexpr const char* kThumbnail = "thumb_photo.jpg";

    explicit ChatProfileThumbnails(World& world) : world_(world) {}

    void changed(const cloud::StorageChange& change);

private:
    World& world_;
};

}  // namespace platform::chat_backend
