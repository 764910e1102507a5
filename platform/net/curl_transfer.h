#pragma once
// One http or https transfer through libcurl, from the first byte sent to the completion, redirects to
// the same host included. Made by the UrlLoader on the caller's thread, then driven only by the
// CurlWorker's thread. Holds a World in-flight ticket from creation to destruction, and delivers its
// final event before it goes, so drain() never sees quiet between the two.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <curl/curl.h>

#include "platform/net/url_address.h"
#include "platform/net/url_request.h"
#include "platform/runtime/world.h"

namespace platform::net {

class AddressPolicy;
class UrlTaskState;

class CurlTransfer {
public:
    CurlTransfer(UrlRequest request, UrlAddress address, std::shared_ptr<UrlTaskState> state,
                 std::shared_ptr<const AddressPolicy> policy, InFlightTicket ticket);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    CURL* easy() const { return easy_.get(); }
    // The caller cancelled: the worker drops the transfer without finishing it.
    bool abandoned() const;
    // libcurl is done with the handle. Delivers the outcome and answers false, or sets the handle up for
    // a same-host redirect and answers true (the worker then runs it again).
    bool finish(CURLcode code);

private:
    enum class Stop { None, Redirect, TooLarge, HttpStatus };

    static size_t headerCallback(char* data, size_t size, size_t count, void* transfer);
    static size_t bodyCallback(char* data, size_t size, size_t count, void* transfer);
    void configure();
    size_t onHeader(const char* line, size_t size);
    size_t onBody(const char* data, size_t size);
    // The head is complete; answers false to stop the transfer.
    bool onHeadEnd();
    bool followRedirect();
    int64_t remainingMs() const;

    UrlRequest request_;
    UrlAddress address_;
    const std::shared_ptr<UrlTaskState> state_;
    const std::shared_ptr<const AddressPolicy> policy_;
    InFlightTicket ticket_;
    const std::chrono::steady_clock::time_point deadline_;
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy_;
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList_;
    char errorText_[CURL_ERROR_SIZE] = {};

    // State of the current hop.
    std::map<std::string, std::string> headers_;
    int status_ = 0;
    int64_t expected_ = -1;
    int64_t received_ = 0;
    Stop stop_ = Stop::None;
    bool headDelivered_ = false;
    int redirects_ = 0;
};

}  // namespace platform::net
