#include "core/MyTD_DataDownloader.h"

#include <algorithm>

#include "core/MyTD_Utils.h"
#include "platform/cloud/storage/client.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_loader.h"
#include "platform/runtime/device.h"

namespace tandivo {
namespace {

bool isHttpStatusError(const platform::Error& error) {
    return error.domain == platform::net::kNetErrorDomain &&
           error.code == static_cast<int64_t>(platform::net::NetError::HttpStatus);
}

}  // namespace

MyTD_DataDownloader::MyTD_DataDownloader(platform::Device& device)
    : loader_(device.shared<platform::net::UrlLoader>()) {
    // The storage service answers its download addresses in-process once it runs. It starts with the first
    // storage client, and a phone that only reads others' files may have none yet: its addresses would then
    // be refused as unknown hosts.
    device.shared<platform::cloud::StorageClient>();
}

void MyTD_DataDownloader::downloadDataFromUrl(const std::string& url, Completion completion, Progress progress) {
    MyTD_Utils::logCurrentMethod("MyTD_DataDownloader:downloadDataFromUrl");
    _progressHandler = std::move(progress);
    _completionHandler = std::move(completion);
    // The transfer's callbacks own the downloader until the last of them has run.
    auto self = shared_from_this();
    platform::net::UrlCallbacks callbacks;
    callbacks.onResponse = [self](const platform::net::UrlResponse& response) { self->URLSession(response); };
    callbacks.onData = [self](const platform::Bytes& data) { self->URLSession(data); };
    callbacks.onComplete = [self](const std::optional<platform::Error>& error) { self->URLSession(error); };
    loader_.start(platform::net::UrlRequest{.url = url, .maxBytes = maxBytes_}, std::move(callbacks));
}

void MyTD_DataDownloader::URLSession(const platform::net::UrlResponse& response) {
    MyTD_Utils::logCurrentMethod("MyTD_DataDownloader:URLSession:dataTask");
    _downloadSize = response.expectedLength;
    _dataToDownload.emplace();
}

void MyTD_DataDownloader::URLSession(const platform::Bytes& data) {
    if (!_dataToDownload) _dataToDownload.emplace();
    _dataToDownload->insert(_dataToDownload->end(), data.begin(), data.end());
    // Whole fractions only: 0 until everything announced has arrived, then 1. Without a length there is
    // nothing to divide by.
    if (!_progressHandler || _downloadSize <= 0) return;
    const auto received = static_cast<int64_t>(_dataToDownload->size());
    _progressHandler(static_cast<int>(std::clamp<int64_t>(received / _downloadSize, 0, 1)));
}

void MyTD_DataDownloader::URLSession(const std::optional<platform::Error>& error) {
    MyTD_Utils::logCurrentMethod("MyTD_DataDownloader:URLSession:task");
    if (!_completionHandler) return;
    if (!error) {
        _completionHandler(_dataToDownload.value_or(platform::Bytes{}), std::nullopt);
    } else if (isHttpStatusError(*error)) {
        _completionHandler(std::nullopt, MyTD_Utils::createGenericErrorWithCode(0));
    } else {
        _completionHandler(std::nullopt, error);
    }
}

}  // namespace tandivo
