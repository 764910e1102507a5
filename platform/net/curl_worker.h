#pragma once
// The one thread on which a UrlLoader's http and https transfers run, all at once, through a libcurl
// multi handle. Owned by the loader; add() and wake() may be called from any thread. Started on the
// first transfer; stop() (or destruction) drops what is still running and joins the thread.
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

namespace platform::net {

class CurlTransfer;

class CurlWorker {
public:
    CurlWorker();
    ~CurlWorker();
    CurlWorker(const CurlWorker&) = delete;
    CurlWorker& operator=(const CurlWorker&) = delete;

    void add(std::shared_ptr<CurlTransfer> transfer);
    // Makes the thread look at its transfers now (one was cancelled).
    void wake();
    void stop();

private:
    void run();

    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<CurlTransfer>> incoming_;  // guarded by mutex_
    bool stopping_ = false;                                // guarded by mutex_
    std::thread thread_;                                   // guarded by mutex_
};

}  // namespace platform::net
