#pragma once
// What the file-storage service says about one stored file. A plain copyable value.
#include <cstdint>
#include <string>

namespace platform::cloud {

struct StorageMetadata {
    std::string path;         // e.g. "users/u1/details/image/a.jpg"
    std::string name;         // the last segment of path
    std::string contentType;  // "application/octet-stream" when the uploader gave none
    int64_t size = 0;         // bytes
    int64_t updatedAtMs = 0;  // World time of the last upload
    // The uid of the member whose upload stored this version; "" for a file the World stored, or one kept
    // from before uploaders were recorded.
    std::string uploader;
};

}  // namespace platform::cloud
