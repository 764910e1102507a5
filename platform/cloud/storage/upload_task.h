#pragma once
// The handle of one upload, answered by StorageClient::put: cancel() before the upload is stored and its
// completion gets StorageError::Cancelled and nothing is stored; afterwards it does nothing. Copies share
// one upload; usable from any thread; dropping it does not cancel.
#include <atomic>
#include <memory>

namespace platform::cloud {

class StorageUploadTask {
public:
    StorageUploadTask() : cancelled_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { cancelled_->store(true); }
    bool cancelled() const { return cancelled_->load(); }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace platform::cloud
