#pragma once
// One HTTP download with progress, through the Device's URL loader: only addresses on its allow-list load
// (the storage service's download addresses, served in-process, always do). Made by the cloud core for a
// single download and kept alive by its own transfer until the completion has run; must be owned by a
// shared_ptr. Progress and completion run on the Device's main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/bytes.h"
#include "platform/foundation/error.h"
#include "platform/net/url_response.h"

namespace platform {
class Device;
}
namespace platform::net {
class UrlLoader;
}

namespace tandivo {

class MyTD_DataDownloader : public std::enable_shared_from_this<MyTD_DataDownloader> {
public:
    // The whole body and no error, or no bytes and the error: a status outside 2xx is the generic error
    // (code 0), any other failure is the loader's own error. A partial body is never handed over.
    using Completion =
        std::function<void(const std::optional<platform::Bytes>& data, const std::optional<platform::Error>& error)>;
    // 0 while the transfer runs, 1 once the announced length has arrived; never called when the server
    // announces no length.
    using Progress = std::function<void(int progress)>;

    explicit MyTD_DataDownloader(platform::Device& device);
    MyTD_DataDownloader(const MyTD_DataDownloader&) = delete;
    MyTD_DataDownloader& operator=(const MyTD_DataDownloader&) = delete;

    // A body longer than maxBytes fails the download (the loader's error); none, the default, sets no cap.
    // Set before the download starts.
    void setMaxBytes(std::optional<int64_t> maxBytes) { maxBytes_ = maxBytes; }

    // Starts the download of url; call once per downloader. Both callbacks may be empty.
    void downloadDataFromUrl(const std::string& url, Completion completion, Progress progress);

    // The transfer's events, in this order, on the main queue: the answer's head, each piece of the body,
    // then the end (no error on success).
    void URLSession(const platform::net::UrlResponse& response);
    void URLSession(const platform::Bytes& data);
    void URLSession(const std::optional<platform::Error>& error);

private:
    platform::net::UrlLoader& loader_;
    Progress _progressHandler;
    Completion _completionHandler;
    std::optional<platform::Bytes> _dataToDownload;  // none until the answer's head arrives
    int64_t _downloadSize = -1;                      // the announced length; -1 when unknown
    std::optional<int64_t> maxBytes_;
};

}  // namespace tandivo
