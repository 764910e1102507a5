#include "platform/cloud/storage/client.h"

#include <memory>

#include "platform/cloud/errors.h"
#include "platform/cloud/service_call.h"
#include "platform/cloud/storage/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

namespace platform::cloud {
namespace {

Error storageUnavailable() { return storageError(StorageError::Unavailable, "The Device cannot reach the storage service."); }

// Calls completion, when given, with the answer.
template <class Answer>
auto answering(std::function<void(const Answer&)> completion) {
    return [completion = std::move(completion)](const Answer& answer) {
        if (completion) completion(answer);
    };
}

}  // namespace

StorageClient::StorageClient(Device& device) : device_(device), server_(device.world().shared<StorageServer>()) {}

std::string StorageClient::idToken() const { return device_.credentials().get().idToken; }

StorageUploadTask StorageClient::put(const std::string& path, Bytes bytes, std::optional<std::string> contentType,
                                     Progress progress, MetadataCompletion completion) {
    StorageUploadTask task;
    // Progress reports are queued on the main queue from the upload's own queue, ahead of the completion.
    auto report = [progress = std::move(progress)](int64_t sent, int64_t total) {
        if (progress) postToMain(Device::current(), [progress, sent, total] { progress(sent, total); });
    };
    callService(
        device_, Result<StorageMetadata>::failure(storageUnavailable()),
        [&server = server_, path, bytes = std::make_shared<const Bytes>(std::move(bytes)), contentType = contentType.value_or(""),
         token = idToken(), report, task] {
            return server.put(path, *bytes, contentType, token, report, [task] { return task.cancelled(); });
        },
        answering(std::move(completion)));
    return task;
}

void StorageClient::metadata(const std::string& path, MetadataCompletion completion) {
    callService(
        device_, Result<StorageMetadata>::failure(storageUnavailable()),
        [&server = server_, path, token = idToken()] { return server.metadata(path, token); }, answering(std::move(completion)));
}

void StorageClient::downloadAddress(const std::string& path, AddressCompletion completion) {
    callService(
        device_, Result<std::string>::failure(storageUnavailable()),
        [&server = server_, path, token = idToken()] { return server.downloadAddress(path, token); },
        answering(std::move(completion)));
}

void StorageClient::remove(const std::string& path, ErrorCompletion completion) {
    callService(
        device_, OptionalError(storageUnavailable()), [&server = server_, path, token = idToken()] { return server.remove(path, token); },
        answering(std::move(completion)));
}

}  // namespace platform::cloud
