#pragma once
// A Device's client of the file-storage service: upload bytes to a path with a content type and progress,
// ask a file's metadata or download address, delete. Requests go as the Device's signed-in user (its
// Credentials at the time of the call; a request made while the identity token is being renewed waits for
// it). Owned by the Device (device.shared<StorageClient>()); callable from
// any thread. Progress and completions run later on the Device's main queue, progress always before the
// completion; when the Device is cut off, requests fail with StorageError::Unavailable. Files are read back
// by fetching their download address with the Device's UrlLoader.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/cloud/storage/metadata.h"
#include "platform/cloud/storage/upload_task.h"
#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"

namespace platform {
class Device;
}

namespace platform::cloud {

class StorageServer;

class StorageClient {
public:
    using MetadataCompletion = std::function<void(const Result<StorageMetadata>&)>;
    using AddressCompletion = std::function<void(const Result<std::string>&)>;
    using ErrorCompletion = std::function<void(const OptionalError&)>;
    using Progress = std::function<void(int64_t sent, int64_t total)>;

    explicit StorageClient(Device& device);
    StorageClient(const StorageClient&) = delete;
    StorageClient& operator=(const StorageClient&) = delete;

    // Stores bytes at path, replacing any file there (whose download address stays valid). contentType
    // absent: "application/octet-stream". Errors: InvalidArgument, Unauthorized, Cancelled, Unavailable.
    StorageUploadTask put(const std::string& path, Bytes bytes, std::optional<std::string> contentType, Progress progress,
                          MetadataCompletion completion);
    // ObjectNotFound besides the errors of put.
    void metadata(const std::string& path, MetadataCompletion completion);
    void downloadAddress(const std::string& path, AddressCompletion completion);
    void remove(const std::string& path, ErrorCompletion completion);

private:
    // Calls send with the identity token a request is to carry: at once, or once renewed when the Device is
    // signed in without a token to rely on.
    void withIdToken(std::function<void(const std::string& token)> send);

    Device& device_;
    StorageServer& server_;
};

}  // namespace platform::cloud
