#include "platform/cloud/storage/client.h"

#include <memory>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/service_call.h"
#include "platform/cloud/storage/server.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"

// Requests waiting for a renewed token capture `this`: every task of this client carries its Device, the
// runtime drops such tasks once the Device is gone, and the client lives exactly as long as its Device.

namespace platform::cloud {
namespace {

Error unavailable() { return storageError(StorageError::Unavailable, "The Device cannot reach the storage service."); }

// Calls completion, when given, with the answer.
template <class Answer>
auto answering(std::function<void(const Answer&)> completion) {
    return [completion = std::move(completion)](const Answer& answer) {
        if (completion) completion(answer);
    };
}

}  // namespace

StorageClient::StorageClient(Device& device) : device_(device), server_(device.world().shared<StorageServer>()) {}

void StorageClient::withIdToken(std::function<void(const std::string& token)> send) {
    const CredentialsValue credentials = device_.credentials().get();
    if (!device_.reachable() || !credentials.awaitsIdToken(device_.world().nowMs())) return send(credentials.idToken);
    // Sent now, the request would go as nobody and be refused: it waits for the renewed token. Should the
    // renewal fail, it goes as the Device now stands (cut off: unavailable; signed out: as nobody).
    device_.shared<AuthClient>().idToken(false, [this, send = std::move(send)](const Result<std::string>& token) {
        send(token.ok() ? *token.value : device_.credentials().get().idToken);
    });
}

StorageUploadTask StorageClient::put(const std::string& path, Bytes bytes, std::optional<std::string> contentType,
                                     Progress progress, MetadataCompletion completion) {
    StorageUploadTask task;
    // Progress reports are queued on the main queue from the upload's own queue, ahead of the completion.
    auto report = [progress = std::move(progress)](int64_t sent, int64_t total) {
        if (progress) postToMain(Device::current(), [progress, sent, total] { progress(sent, total); });
    };
    withIdToken([this, path, bytes = std::make_shared<const Bytes>(std::move(bytes)), contentType = contentType.value_or(""),
                 report, task, completion = std::move(completion)](const std::string& token) {
        callService(
            device_, Result<StorageMetadata>::failure(unavailable()),
            [&server = server_, path, bytes, contentType, token, report, task] {
                return server.put(path, *bytes, contentType, token, report, [task] { return task.cancelled(); });
            },
            answering(completion));
    });
    return task;
}

void StorageClient::metadata(const std::string& path, MetadataCompletion completion) {
    withIdToken([this, path, completion = std::move(completion)](const std::string& token) {
        callService(
            device_, Result<StorageMetadata>::failure(unavailable()),
            [&server = server_, path, token] { return server.metadata(path, token); }, answering(completion));
    });
}

void StorageClient::downloadAddress(const std::string& path, AddressCompletion completion) {
    withIdToken([this, path, completion = std::move(completion)](const std::string& token) {
        callService(
            device_, Result<std::string>::failure(unavailable()),
            [&server = server_, path, token] { return server.downloadAddress(path, token); }, answering(completion));
    });
}

void StorageClient::remove(const std::string& path, ErrorCompletion completion) {
    withIdToken([this, path, completion = std::move(completion)](const std::string& token) {
        callService(
            device_, OptionalError(unavailable()),
            [&server = server_, path, token] { return server.remove(path, token); }, answering(completion));
    });
}

}  // namespace platform::cloud
