#pragma once
// The files of the storage service on disk, in one folder of the World's data: per path a metadata file
// named by the SHA-256 of the path (objects/<hash>.json), per upload a blob with a random name
// (blobs/<hex>). An upload becomes visible when its metadata file is replaced in one step, so a reader sees
// the old file or the new one whole, and a path is never joined onto the file system. Owned by the
// StorageServer: writeBlob() may run concurrently (each blob is new and unseen), the rest runs under the
// server's lock.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/cloud/storage/metadata.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {
class World;
}

namespace platform::cloud {

struct StoredObject {
    StorageMetadata metadata;
    std::string token;  // the download token of the path; kept when the file is replaced
    std::string blob;   // file name under blobs/
};

class StorageObjectStore {
public:
    using Progress = std::function<void(int64_t sent, int64_t total)>;

    // Blob names are drawn from world's random bytes.
    StorageObjectStore(World& world, std::filesystem::path folder);
    StorageObjectStore(const StorageObjectStore&) = delete;
    StorageObjectStore& operator=(const StorageObjectStore&) = delete;

    // The file of path, nothing when the path holds none (or held one whose metadata was damaged and is
    // now set aside); an error when its metadata is there and cannot be read, which is never "no file":
    // rules would then judge a write as over nothing, and an upload would replace it unseen.
    Result<std::optional<StoredObject>> find(const std::string& path) const;
    // The bytes of a found object; nothing when its blob is gone (deleted meanwhile).
    std::optional<Bytes> read(const StoredObject& object) const;

    // Copies bytes into a new blob in pieces, calling progress after each. Answers the blob's name;
    // StorageError::Cancelled (nothing left behind) when cancelled() holds between pieces; Unknown when the
    // disk refuses.
    Result<std::string> writeBlob(const Bytes& bytes, const Progress& progress, const std::function<bool()>& cancelled) const;
    void discardBlob(const std::string& blob) const;
    // Makes object the file of its path and deletes the blob it replaces.
    OptionalError commit(const StoredObject& object);
    // ObjectNotFound when the path holds no file.
    OptionalError remove(const std::string& path);

private:
    std::filesystem::path metadataFile(const std::string& path) const;
    std::filesystem::path blobFile(const std::string& blob) const;

    World& world_;
    std::filesystem::path objects_;
    std::filesystem::path blobs_;
};

}  // namespace platform::cloud
