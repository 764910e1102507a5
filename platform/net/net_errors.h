#pragma once
// Error domain and codes of URL loading, shared by the loader, its transports and its callers. Every
// error carries the address it concerns under userInfo["url"]; an HTTP status error also "status".
#include <cstdint>
#include <string>

#include "platform/foundation/error.h"

namespace platform::net {

inline constexpr const char* kNetErrorDomain = "tandivo.net";

enum class NetError : int {
    NotAllowed = 1,   // scheme, host or redirect outside the loader's allow-list; nothing was sent
    Unavailable = 2,  // the Device cannot reach the World's services
    TimedOut = 3,     // the request's time limit passed
    TooLarge = 4,     // the response body is larger than the request's cap
    HttpStatus = 5,   // the server answered a status outside 2xx; its body is dropped
    Cancelled = 6,    // the caller cancelled the task
    BadRequest = 7,   // a malformed address, method or header; nothing was sent
    Transport = 8,    // the connection failed (refused, name not found, TLS, reset, ...)
};

inline Error netError(NetError code, std::string description, const std::string& url) {
    return Error{kNetErrorDomain, static_cast<int>(code), std::move(description), {{"url", url}}};
}

inline Error httpStatusError(int status, const std::string& url) {
    Error error = netError(NetError::HttpStatus, "the server answered HTTP " + std::to_string(status), url);
    error.userInfo["status"] = status;
    return error;
}

inline Error tooLargeError(int64_t maxBytes, const std::string& url) {
    return netError(NetError::TooLarge, "the response is larger than " + std::to_string(maxBytes) + " bytes", url);
}

inline Error timedOutError(int64_t timeoutMs, const std::string& url) {
    return netError(NetError::TimedOut, "no complete answer within " + std::to_string(timeoutMs) + " ms", url);
}

}  // namespace platform::net
