#include "platform/net/curl_worker.h"

#include <map>

#include "platform/net/curl_transfer.h"

namespace platform::net {
namespace {

CURLM* makeMulti() {
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return curl_multi_init();
}

// Longest wait for socket activity; wake() cuts it short.
constexpr int kPollMs = 1000;

}  // namespace

CurlWorker::CurlWorker() : multi_(makeMulti(), &curl_multi_cleanup) {}

CurlWorker::~CurlWorker() {
    stop();
}

void CurlWorker::add(std::shared_ptr<CurlTransfer> transfer) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // dropping it releases its ticket; its task was closed by the loader
        incoming_.push_back(std::move(transfer));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake();
}

void CurlWorker::wake() {
    curl_multi_wakeup(multi_.get());
}

void CurlWorker::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        incoming_.clear();
        thread.swap(thread_);
    }
    wake();
    if (thread.joinable()) thread.join();
}

void CurlWorker::run() {
    CURLM* multi = multi_.get();
    std::map<CURL*, std::shared_ptr<CurlTransfer>> running;
    // A handle libcurl refuses fails its transfer at once rather than leaving it waiting forever.
    const auto launch = [&](std::shared_ptr<CurlTransfer> transfer) {
        if (curl_multi_add_handle(multi, transfer->easy()) == CURLM_OK) {
            running.emplace(transfer->easy(), std::move(transfer));
        } else {
            transfer->finish(CURLE_FAILED_INIT);
        }
    };
    for (;;) {
        std::vector<std::shared_ptr<CurlTransfer>> incoming;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            incoming.swap(incoming_);
        }
        for (auto& transfer : incoming) launch(std::move(transfer));
        std::erase_if(running, [multi](const auto& entry) {
            if (!entry.second->abandoned()) return false;
            curl_multi_remove_handle(multi, entry.first);
            return true;
        });

        int active = 0;
        curl_multi_perform(multi, &active);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto done = running.extract(easy);
            // Unless it redirects, the transfer goes here, releasing its in-flight ticket after its final event.
            if (done && done.mapped()->finish(code)) launch(std::move(done.mapped()));
        }
        curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
    }
    for (const auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
}

}  // namespace platform::net
