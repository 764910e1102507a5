/*
 * Runs one request on a libcurl easy handle and reports it to the shared UrlTaskState. The
 * constructor prepares the handle; while libcurl runs it, header lines are gathered until the head
 * ends, the response is announced, and body pieces follow. A callback that wants to end the
 * transfer notes the reason in stop_ and returns a short count, and finish later turns that reason
 * or libcurl's own code into the outcome. For a redirect, finish checks the target and configures
 * the same handle again, so the caller must run it once more when the answer is true.
 */
#include "platform/net/curl_transfer.h"

#include <algorithm>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/net/address_policy.h"
#include "platform/net/ascii.h"
#include "platform/net/net_errors.h"
#include "platform/net/url_task_state.h"

namespace platform::net {
namespace {

// Five redirects are followed; the sixth ends the transfer with an error.
constexpr int kMaxRedirects = 5;

}  // namespace

// The deadline is fixed once, here, so redirects and any wait before the transfer starts use up
// the same allowance. Its initialiser reads request_, not the parameter already moved from, and so
// relies on request_ being declared before deadline_.
CurlTransfer::CurlTransfer(UrlRequest request, UrlAddress address, std::shared_ptr<UrlTaskState> state,
                           std::shared_ptr<const AddressPolicy> policy, InFlightTicket ticket)
    : request_(std::move(request)),
      address_(std::move(address)),
      state_(std::move(state)),
      policy_(std::move(policy)),
      ticket_(std::move(ticket)),
      deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(request_.timeoutMs, 1))),
      easy_(curl_easy_init(), &curl_easy_cleanup),
      headerList_(nullptr, &curl_slist_free_all) {
    // Headers were checked for CR and LF by the loader. "Expect:" keeps libcurl from waiting for a
    // "100 Continue" before sending a body.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    for (const auto& [name, value] : request_.headers) {
        // "Name;" is libcurl's way of sending a header with an empty value.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        // libcurl copies the text, so the temporary line may go.
        list = curl_slist_append(list, line.c_str());
    }
    headerList_.reset(list);
    configure();
}

bool CurlTransfer::abandoned() const {
    return state_->closed();
}

// Runs before every hop. The handle keeps its options between runs, so whatever depends on the
// address or method is set anew and the hop's state is cleared; redirects_ is left alone because
// it counts across hops.
void CurlTransfer::configure() {
    CURL* easy = easy_.get();
    headers_.clear();
    status_ = 0;
    expected_ = -1;
    received_ = 0;
    stop_ = Stop::None;
    headDelivered_ = false;

    curl_easy_setopt(easy, CURLOPT_URL, address_.text.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);  // redirects are checked and followed here
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl writes here during the transfer, so the buffer is a member and not a local.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText_);
    const long remaining = static_cast<long>(remainingMs());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remaining);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, remaining);
    // The World's loopback servers are on this machine: never reach them through a proxy of the environment.
    if (policy_->isWorldService(address_)) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, bodyCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    // A redirect may turn a POST into a GET: start every hop from a plain GET.
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(easy, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    const std::string& method = request_.method;
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        return;
    }
    // POSTFIELDS also switches the handle to POST. An empty POST passes "" because with a null
    // pointer libcurl would ask a read callback for the body.
    if (!request_.body.empty() || method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
        // The body is not copied, so request_.body must stay unchanged until the hop is over.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request_.body.empty() ? "" : reinterpret_cast<const char*>(request_.body.data()));
    }
    // This replaces only the verb: PUT with a body goes out as a renamed POST, DELETE without one
    // as a renamed GET. A GET with a body needs its name put back, since setting the body made it
    // a POST.
    if (method != "POST" && !(method == "GET" && request_.body.empty())) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
}

int64_t CurlTransfer::remainingMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    // At least 1, because libcurl takes a timeout of 0 as no limit or as its default; an expired
    // deadline must still time out.
    return std::max<int64_t>(left.count(), 1);
}

// Returning anything but size makes libcurl abort the transfer.
size_t CurlTransfer::onHeader(const char* line, size_t size) {
    // Once the head is handed over, what comes through here is trailers of a chunked body.
    if (headDelivered_) return size;
    const std::string_view text(line, size);
    if (text.starts_with("HTTP/")) {  // the status line of a new head (after a "100 Continue", say)
        headers_.clear();
        return size;
    }
    // The blank line ends the head.
    if (asciiTrim(text).empty()) return onHeadEnd() ? size : 0;
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        // Names are stored in lower case so that lookups such as "location" match any spelling.
        // Repeated fields are joined: values a and b under one name become "a, b".
        std::string& slot = headers_[asciiLower(asciiTrim(text.substr(0, colon)))];
        const std::string_view value = asciiTrim(text.substr(colon + 1));
        slot = slot.empty() ? std::string(value) : slot + ", " + std::string(value);
    }
    return size;
}

bool CurlTransfer::onHeadEnd() {
    long status = 0;
    curl_easy_getinfo(easy_.get(), CURLINFO_RESPONSE_CODE, &status);
    status_ = static_cast<int>(status);
    if (status_ < 200) return true;  // an interim head; the real one follows
    // Anything but 2xx stops here, so an error page's body is never even read.
    if (status_ >= 300) {
        // A 3xx without a location, such as 304, has nowhere to go and is reported as a plain
        // status.
        stop_ = (status_ < 400 && headers_.contains("location")) ? Stop::Redirect : Stop::HttpStatus;
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(easy_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    expected_ = length;
    // expected_ is -1 when the server gives no length. That passes here, and onBody enforces the
    // limit as the bytes arrive.
    if (request_.maxBytes && expected_ > *request_.maxBytes) {
        stop_ = Stop::TooLarge;
        return false;
    }
    // From here on header lines are ignored as trailers, and the response is announced before any
    // body data.
    headDelivered_ = true;
    state_->respond(UrlResponse{address_.text, status_, headers_, expected_});
    return true;
}

size_t CurlTransfer::onBody(const char* data, size_t size) {
    // The task was closed meanwhile; the short count makes libcurl stop, and finish then reports
    // nothing.
    if (state_->closed()) return 0;
    // Checked before the piece is delivered: with a limit of 100 and 90 received, a piece of 16 is
    // refused whole.
    if (request_.maxBytes && received_ + static_cast<int64_t>(size) > *request_.maxBytes) {
        stop_ = Stop::TooLarge;
        return 0;
    }
    received_ += static_cast<int64_t>(size);
    state_->data(Bytes(data, data + size), received_, expected_);
    return size;
}

bool CurlTransfer::finish(CURLcode code) {
    if (abandoned()) return false;
    const std::string& url = address_.text;
    // The noted reason comes before code, because a stop from a callback reaches libcurl only as a
    // generic write error.
    switch (stop_) {
        case Stop::Redirect:
            return followRedirect();
        case Stop::TooLarge:
            state_->finish(tooLargeError(*request_.maxBytes, url));
            return false;
        case Stop::HttpStatus:
            state_->finish(httpStatusError(status_, url));
            return false;
        case Stop::None:
            break;
    }
    if (code == CURLE_OK) {
        state_->finish(std::nullopt);
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        state_->finish(timedOutError(request_.timeoutMs, url));
    } else {
        std::string description = curl_easy_strerror(code);
        if (errorText_[0] != '\0') description += std::string(": ") + errorText_;
        Error error = netError(NetError::Transport, description, url);
        error.userInfo["curlCode"] = static_cast<int>(code);
        state_->finish(std::move(error));
    }
    return false;
}

bool CurlTransfer::followRedirect() {
    // The location may be relative, so it is resolved against the address of this hop. The host
    // must stay the same; a change of port or scheme is up to the policy, except that https never
    // drops to http.
    const auto target = address_.resolve(headers_["location"]);
    OptionalError refusal;
    if (++redirects_ > kMaxRedirects) {
        refusal = netError(NetError::Transport, "more than " + std::to_string(kMaxRedirects) + " redirects", address_.text);
    } else if (!target) {
        refusal = netError(NetError::Transport, "the redirect address is malformed", address_.text);
    } else if (target->host != address_.host) {
        refusal = netError(NetError::NotAllowed, "a redirect to another host is refused: " + target->text, address_.text);
    } else if (auto policyRefusal = policy_->admit(*target)) {
        refusal = std::move(policyRefusal);
    } else if (address_.scheme == "https" && target->scheme == "http") {
        refusal = netError(NetError::NotAllowed, "a redirect from https to http is refused", address_.text);
    }
    if (refusal) {
        state_->finish(std::move(refusal));
        return false;
    }
    // 303, and 301 or 302 after a POST, continue as a GET without a body, as browsers do.
    if (status_ == 303 || ((status_ == 301 || status_ == 302) && request_.method == "POST")) {
        request_.method = "GET";
        request_.body.clear();
    }
    // Replaced before configure, which takes the URL and the proxy choice from it; later responses
    // and errors then name the new address.
    address_ = *target;
    configure();
    return true;
}

// libcurl calls plain functions, so the object comes back through the pointer set in configure.
// The transfer must therefore stay at one address while its handle is in use.
size_t CurlTransfer::headerCallback(char* data, size_t size, size_t count, void* transfer) {
    return static_cast<CurlTransfer*>(transfer)->onHeader(data, size * count);
}

size_t CurlTransfer::bodyCallback(char* data, size_t size, size_t count, void* transfer) {
    return static_cast<CurlTransfer*>(transfer)->onBody(data, size * count);
}

}  // namespace platform::net
